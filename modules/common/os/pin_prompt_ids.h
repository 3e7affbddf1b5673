// The Windows PIN dialog's control IDs and title, which its tests use to
// find and fill it.
#pragma once

namespace vtmod {

constexpr int kDescriptionId = 1001;
constexpr int kPinEditId = 1002;
constexpr int kRepeatEditId = 1003;
constexpr int kMessageId = 1004;
constexpr const wchar_t* kPinDialogTitle = L"Vartok";

}  // namespace vtmod
