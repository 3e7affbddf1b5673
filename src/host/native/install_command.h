// vartok-host install|uninstall: which manifests go where. The folders and
// registry keys are the browsers' own, fixed here; nothing on the command
// line names a path.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vt::native {

enum class Browser { Chromium, Chrome, Edge, Firefox };
enum class Scope { User, System };

struct InstallCommand {
  bool uninstall = false;
  Scope scope = Scope::User;
  std::vector<Browser> browsers;  // never empty
};

// args[0] is "install" or "uninstall"; nullopt with a message on a usage error.
std::optional<InstallCommand> parseInstallCommand(const std::vector<std::string>& args, std::string& error);
const char* browserName(Browser b);
extern const char* const kInstallUsage;

// The manifest naming the host at `hostPath` (absolute) for the extension's
// fixed ID: Chromium-family browsers list allowed_origins, Firefox
// allowed_extensions (it refuses a manifest with both).
std::string manifestText(Browser b, const std::string& hostPath);

// Linux: the manifest file the browser reads. User scope under HOME (and
// XDG_CONFIG_HOME when it is an absolute path, as the Chromium family reads
// it); nullopt when HOME is not an absolute path.
struct UserFolders {
  std::string home;
  std::string xdgConfigHome;
};
std::optional<std::string> linuxManifestPath(Browser b, Scope s, const UserFolders& user);

// Windows: the key, under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, whose
// default value is the manifest's path; and the manifest's file name, in the
// host's own folder (one per browser and scope, so that removing one leaves
// the others).
std::u16string windowsHostKey(Browser b);
std::string windowsManifestName(Browser b, Scope s);

// Writes or removes the manifests the way this system's browsers find them
// (platform/host_announcement.h); 0 when every one was done.
int applyInstallCommand(const InstallCommand& command);  // install_apply.cpp
// The two ways, each built on every system: manifest files in the browsers'
// folders (Linux), a manifest in the host's folder that a registry key
// names (Windows).
int installInFolders(const InstallCommand& command);   // install_folders.cpp
int installInRegistry(const InstallCommand& command);  // install_registry.cpp

}  // namespace vt::native
