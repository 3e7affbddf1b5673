#include "core/member_edge.h"

namespace vt {

void putBstr(Bstr* out, std::u16string_view text) {
  Bstr b = allocBstr(text);
  if (!b) throw std::bad_alloc();
  *out = b;
}

}  // namespace vt
