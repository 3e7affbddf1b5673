// Members of the host part not built yet: E_NOTIMPL.
#include "core/control.h"

namespace vt {

HResult Control::get_Version(Bstr*) noexcept { return kENotImpl; }
HResult Control::EmptySSL(BstrIn, uint32_t*) noexcept { return kENotImpl; }

}  // namespace vt
