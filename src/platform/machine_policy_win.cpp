#include "platform/machine_policy.h"

namespace vt {

// HKLM is the machine's: nothing else is read for a policy.
MachinePolicyStatus loadMachinePolicy(Registry&, std::u16string_view) { return {}; }

}  // namespace vt
