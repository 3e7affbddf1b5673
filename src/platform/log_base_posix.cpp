#include "platform/log_facts.h"

namespace vt {

const char* systemLogBase() noexcept { return "/var/log/mrv/Ardel_TEV.log"; }

}  // namespace vt
