// Windows's way: a manifest file per browser and scope in the host's own folder,
// found by the browser through the default value of its NativeMessagingHosts
// key (HKEY_CURRENT_USER for --user, HKEY_LOCAL_MACHINE for --system).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/native/install_command.h"
#include "host/native/utf.h"
#include "platform/process_info.h"
#include "platform/registry.h"
#include "platform/replace_file.h"

namespace vt::native {

namespace fs = std::filesystem;

int installInRegistry(const InstallCommand& command) {
  const std::u16string exe = executablePath();
  if (exe.empty()) {
    std::fputs("vartok-host: cannot tell where this program is\n", stderr);
    return 1;
  }
  const fs::path folder = fs::path(exe).parent_path();
  const Hive hive = command.scope == Scope::User ? Hive::CurrentUser : Hive::LocalMachine;
  Registry& registry = systemRegistry();
  int status = 0;
  for (Browser b : command.browsers) {
    const fs::path manifest = folder / windowsManifestName(b, command.scope);
    const std::u16string key = windowsHostKey(b);
    const std::string keyText = utf16ToUtf8(key);
    std::error_code ec;
    if (command.uninstall) {
      RegStatus r = registry.deleteTree(hive, key);
      fs::remove(manifest, ec);
      if ((r != kRegOk && r != kRegNotFound) || ec) {
        std::fprintf(stderr, "vartok-host: %s: cannot remove %s (error %ld)\n", browserName(b), keyText.c_str(), r);
        status = 1;
      } else {
        std::printf("removed %s: %s\n", browserName(b), keyText.c_str());
      }
      continue;
    }
    std::string error;
    if (!replaceFile(manifest, manifestText(b, utf16ToUtf8(exe)), error)) {
      std::fprintf(stderr, "vartok-host: %s: cannot write %s\n", browserName(b),
                   utf16ToUtf8(manifest.u16string()).c_str());
      status = 1;
      continue;
    }
    RegStatus r = writeString(registry, hive, key, u"", manifest.u16string());
    if (r != kRegOk) {
      std::fprintf(stderr, "vartok-host: %s: cannot write %s (error %ld)\n", browserName(b), keyText.c_str(), r);
      fs::remove(manifest, ec);
      status = 1;
      continue;
    }
    std::printf("installed %s: %s -> %s\n", browserName(b), keyText.c_str(),
                utf16ToUtf8(manifest.u16string()).c_str());
  }
  return status;
}

}  // namespace vt::native
