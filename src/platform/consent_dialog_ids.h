// The Windows consent dialog's title and control IDs, which its test uses to
// find it and press its buttons.
#pragma once

namespace vt {

constexpr int kConsentQuestionId = 1201;
constexpr int kConsentOnceId = 1202;    // Allow once (the default button)
constexpr int kConsentAlwaysId = 1203;  // Always allow this site
constexpr int kConsentDenyId = 2;       // Deny: IDCANCEL, so Esc and the close box deny too
constexpr const wchar_t* kConsentDialogTitle = L"Vartok";

}  // namespace vt
