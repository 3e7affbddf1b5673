#include "platform/own_file_version.h"
#include "platform/project_version.h"

namespace vt {

std::u16string ownFileVersion() { return VT_PROJECT_VERSION; }

}  // namespace vt
