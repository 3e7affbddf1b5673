// Linux: signal handlers for the faults a module's call can end in, on an
// alternate stack for the main thread so that a stack overflow is caught too.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

#include "platform/child/fault_trap.h"
#include "platform/child/guarded_buffer.h"
#include "platform/child/protocol_channel.h"

namespace vt::modcheck {
namespace {

void onFault(int sig, siginfo_t* info, void*) {
  char line[160];
  std::size_t offset = 0, bytes = 0;
  std::size_t n;
  int status = kExitCrash;
  if ((sig == SIGSEGV || sig == SIGBUS) && guardedFault(reinterpret_cast<std::uintptr_t>(info->si_addr), offset, bytes)) {
    n = faultLine(line, sizeof line, "guard", nullptr, offset, bytes);
    status = kExitGuard;
  } else {
    const char* what = sig == SIGSEGV ? "signal SIGSEGV (invalid memory access)"
                       : sig == SIGBUS ? "signal SIGBUS"
                       : sig == SIGILL ? "signal SIGILL (illegal instruction)"
                       : sig == SIGFPE ? "signal SIGFPE (arithmetic fault)"
                       : "signal SIGABRT (abort)";
    n = faultLine(line, sizeof line, "crash", what, 0, 0);
  }
  writeProtocol(line, n);
  _exit(status);
}

}  // namespace

void installFaultTrap() noexcept {
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = onFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
}

}  // namespace vt::modcheck
