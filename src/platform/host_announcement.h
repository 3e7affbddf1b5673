// How this system's browsers find a native messaging host: Linux browsers
// read a manifest file from a folder of their own; Windows browsers read
// the default value of their NativeMessagingHosts key, which names the
// manifest file.
#pragma once

namespace vt {

enum class HostAnnouncement { ManifestFolders, RegistryKeys };

HostAnnouncement systemHostAnnouncement() noexcept;  // host_announcement_posix.cpp, host_announcement_win.cpp

}  // namespace vt
