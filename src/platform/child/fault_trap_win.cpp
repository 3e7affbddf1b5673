// Windows: a vectored exception handler, first in line, for the exceptions
// a module's call can end in; abort() comes as SIGABRT from the C runtime.
// No error box: the child ends at once and the tool reports it.
#include <windows.h>

#include <csignal>
#include <cstdint>

#include "platform/child/fault_trap.h"
#include "platform/child/guarded_buffer.h"
#include "platform/child/protocol_channel.h"

namespace vt::modcheck {
namespace {

[[noreturn]] void endWith(const char* line, std::size_t n, int status) {
  writeProtocol(line, n);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  for (;;) {
  }
}

const char* nameOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "exception 0xC0000005 (access violation)";
    case EXCEPTION_STACK_OVERFLOW: return "exception 0xC00000FD (stack overflow)";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "exception 0xC000001D (illegal instruction)";
    case EXCEPTION_PRIV_INSTRUCTION: return "exception 0xC0000096 (privileged instruction)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "exception 0xC0000094 (integer division by zero)";
    case EXCEPTION_IN_PAGE_ERROR: return "exception 0xC0000006 (in-page error)";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "exception 0xC000008C (array bounds)";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "exception 0x80000002 (misalignment)";
    default: return nullptr;
  }
}

LONG CALLBACK onException(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  const char* what = nameOf(r->ExceptionCode);
  if (!what) return EXCEPTION_CONTINUE_SEARCH;  // C++ exceptions and notices are the module's own business
  char line[160];
  std::size_t offset = 0, bytes = 0;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 &&
      guardedFault(static_cast<std::uintptr_t>(r->ExceptionInformation[1]), offset, bytes))
    endWith(line, faultLine(line, sizeof line, "guard", nullptr, offset, bytes), kExitGuard);
  endWith(line, faultLine(line, sizeof line, "crash", what, 0, 0), kExitCrash);
}

void onAbort(int) {
  char line[96];
  endWith(line, faultLine(line, sizeof line, "crash", "abort()", 0, 0), kExitCrash);
}

}  // namespace

void installFaultTrap() noexcept {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  AddVectoredExceptionHandler(1, onException);
  std::signal(SIGABRT, onAbort);
}

}  // namespace vt::modcheck
