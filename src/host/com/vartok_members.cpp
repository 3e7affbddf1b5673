// IVartok's members: each forwards to vt::Control with the types of the
// portable core. Nothing thrown gets past a member. The stubs themselves
// are made from the member table (core/members.table); what they convert
// with is here.
#include <cstdint>

#include "host/com/vartok_object.h"

namespace vt::com {

namespace {
static_assert(sizeof(LONG) == sizeof(int32_t) && sizeof(ULONG) == sizeof(uint32_t));
static_assert(sizeof(OLECHAR) == sizeof(char16_t));

BstrIn in(BSTR b) { return reinterpret_cast<BstrIn>(b); }
uint32_t in(UINT n) { return static_cast<uint32_t>(n); }
Bstr* out(BSTR* b) { return reinterpret_cast<Bstr*>(b); }
int32_t* out(LONG* p) { return reinterpret_cast<int32_t*>(p); }
uint32_t* out(ULONG* p) { return reinterpret_cast<uint32_t*>(p); }

template <class Call>
HRESULT edge(Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return E_UNEXPECTED;
  }
}
}  // namespace

#include "members/com_stubs.inc"

}  // namespace vt::com
