// Calls an export with its arguments as machine words. On x86 the call goes
// through a thunk that compares the stack pointer before and after, so that
// a stdcall export (which removes its own arguments) is seen and the tool's
// stack stays whole.
#pragma once
#include <cstdint>
#include <span>

namespace vt::modcheck {

using Word = std::uintptr_t;

struct CallOutcome {
  int result = 0;
  long popped = 0;  // bytes of arguments the export removed itself (x86; 0 elsewhere)
};

// At most 6 arguments, each an int or a pointer.
CallOutcome callExport(void* fn, std::span<const Word> args) noexcept;

// Whether this build can tell a stdcall export (x86 only).
bool measuresStack() noexcept;

}  // namespace vt::modcheck
