#include "platform/host_announcement.h"

namespace vt {

HostAnnouncement systemHostAnnouncement() noexcept { return HostAnnouncement::RegistryKeys; }

}  // namespace vt
