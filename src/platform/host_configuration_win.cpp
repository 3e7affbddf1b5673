#include "platform/host_configuration.h"

namespace vt {

// The control's own keys in the real registry, in this program's view (the
// x86 host reads what the 32-bit control reads).
ConfigStatus loadConfiguration(Registry&, std::u16string_view) { return {}; }

std::optional<ConfigStatus> reloadChangedConfiguration(Registry&, std::u16string_view) { return std::nullopt; }

}  // namespace vt
