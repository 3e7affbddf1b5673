// Targets where every convention is the one convention (x64, Linux): a
// plain call. Ints travel in full argument slots, of which the callee reads
// the low 32 bits.
#include "export_call.h"
#include "vartok/key_module.h"

namespace vt::modcheck {

CallOutcome callExport(void* fn, std::span<const Word> a) noexcept {
  using W = Word;
  CallOutcome out;
  switch (a.size()) {
    case 0: out.result = reinterpret_cast<int(VT_CDECL*)()>(fn)(); break;
    case 1: out.result = reinterpret_cast<int(VT_CDECL*)(W)>(fn)(a[0]); break;
    case 2: out.result = reinterpret_cast<int(VT_CDECL*)(W, W)>(fn)(a[0], a[1]); break;
    case 3: out.result = reinterpret_cast<int(VT_CDECL*)(W, W, W)>(fn)(a[0], a[1], a[2]); break;
    case 4: out.result = reinterpret_cast<int(VT_CDECL*)(W, W, W, W)>(fn)(a[0], a[1], a[2], a[3]); break;
    case 5: out.result = reinterpret_cast<int(VT_CDECL*)(W, W, W, W, W)>(fn)(a[0], a[1], a[2], a[3], a[4]); break;
    default:
      out.result = reinterpret_cast<int(VT_CDECL*)(W, W, W, W, W, W)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
  }
  return out;
}

bool measuresStack() noexcept { return false; }

}  // namespace vt::modcheck
