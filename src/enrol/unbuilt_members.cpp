// Enrolment members not built yet: E_NOTIMPL.
#include "core/control.h"

namespace vt {

HResult Control::GetPubKeySignValue(BstrIn, uint32_t, BstrIn, BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::CreatePKCS10(BstrIn, BstrIn, BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::WritePKCS7(BstrIn, BstrIn, BstrIn, int32_t*) noexcept { return kENotImpl; }
HResult Control::getAllCertDN(BstrIn, BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::deleteTempKeyOrCert(BstrIn, BstrIn, BstrIn, int32_t*) noexcept { return kENotImpl; }

}  // namespace vt
