// Writes or removes the manifests the way this system's browsers find them.
#include "host/native/install_command.h"
#include "platform/host_announcement.h"

namespace vt::native {

int applyInstallCommand(const InstallCommand& command) {
  return systemHostAnnouncement() == HostAnnouncement::RegistryKeys ? installInRegistry(command)
                                                                     : installInFolders(command);
}

}  // namespace vt::native
