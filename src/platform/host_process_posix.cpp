#include "platform/host_process.h"

namespace vt {

void setBinaryStdio() noexcept {}

void startHostProcess() noexcept {}

}  // namespace vt
