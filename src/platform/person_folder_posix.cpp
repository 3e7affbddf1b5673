#include "platform/person_folder.h"

#include "platform/environment.h"

namespace vt {

bool personFolder(std::string& folder, std::string* base) {
  std::string root = environmentSetting("XDG_CONFIG_HOME");
  if (root.empty() || root[0] != '/') {
    const std::string home = environmentSetting("HOME");
    if (home.empty() || home[0] != '/') return false;
    root = home + "/.config";
  }
  if (base) *base = root;
  folder = root + "/vartok";
  return true;
}

}  // namespace vt
