#include "host/project_version.h"
#include "host/version.h"

namespace vt {

std::u16string ownFileVersion() { return VT_PROJECT_VERSION; }

}  // namespace vt
