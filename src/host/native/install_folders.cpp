// Linux's way: manifests are files in the browsers' folders.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/native/install_command.h"
#include "host/native/utf.h"
#include "platform/environment.h"
#include "platform/process_info.h"
#include "platform/replace_file.h"

namespace vt::native {

namespace fs = std::filesystem;

int installInFolders(const InstallCommand& command) {
  UserFolders user;
  user.home = environmentSetting("HOME");
  user.xdgConfigHome = environmentSetting("XDG_CONFIG_HOME");
  const std::string hostPath = utf16ToUtf8(executablePath());
  if (!command.uninstall && (hostPath.empty() || hostPath[0] != '/')) {
    std::fputs("vartok-host: cannot tell where this program is\n", stderr);
    return 1;
  }
  int status = 0;
  for (Browser b : command.browsers) {
    auto path = linuxManifestPath(b, command.scope, user);
    if (!path) {
      std::fprintf(stderr, "vartok-host: %s: HOME is not an absolute path\n", browserName(b));
      status = 1;
      continue;
    }
    std::string error;
    if (command.uninstall) {
      std::error_code ec;
      fs::remove(*path, ec);
      if (ec) {
        std::fprintf(stderr, "vartok-host: %s: %s: %s\n", browserName(b), path->c_str(), ec.message().c_str());
        status = 1;
      } else {
        std::printf("removed %s: %s\n", browserName(b), path->c_str());
      }
    } else if (replaceFile(*path, manifestText(b, hostPath), error)) {
      std::printf("installed %s: %s\n", browserName(b), path->c_str());
    } else {
      std::fprintf(stderr, "vartok-host: %s: %s: %s\n", browserName(b), path->c_str(), error.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace vt::native
