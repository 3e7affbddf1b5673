// x86: the call goes through call_thunk_i686.S, which pushes the arguments,
// calls, and measures how far the stack pointer moved.
#include "export_call.h"

extern "C" int vtCallMeasuringStack(void* fn, const std::uint32_t* args, int count, long* popped);

namespace vt::modcheck {

CallOutcome callExport(void* fn, std::span<const Word> args) noexcept {
  CallOutcome out;
  std::uint32_t words[6] = {};
  const int n = args.size() > 6 ? 6 : static_cast<int>(args.size());
  for (int i = 0; i < n; ++i) words[i] = static_cast<std::uint32_t>(args[i]);
  out.result = vtCallMeasuringStack(fn, words, n, &out.popped);
  return out;
}

bool measuresStack() noexcept { return true; }

}  // namespace vt::modcheck
