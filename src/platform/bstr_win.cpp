// The real OLE Automation BSTR.
#include <windows.h>
#include <oleauto.h>

#include "platform/bstr.h"

namespace vt {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

Bstr allocBstr(const char16_t* text, uint32_t length) noexcept {
  return reinterpret_cast<Bstr>(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text), length));
}

uint32_t bstrLength(BstrIn b) noexcept { return SysStringLen(reinterpret_cast<BSTR>(const_cast<char16_t*>(b))); }

void freeBstr(Bstr b) noexcept { SysFreeString(reinterpret_cast<BSTR>(b)); }

}  // namespace vt
