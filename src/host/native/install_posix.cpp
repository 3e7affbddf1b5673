// Linux: manifests are files in the browsers' folders.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/native/install_command.h"
#include "host/native/utf.h"
#include "platform/process_info.h"

namespace vt::native {

namespace {

namespace fs = std::filesystem;

// Written beside the target and renamed over it, so that a browser never
// reads half a manifest.
bool writeManifest(const fs::path& target, const std::string& text, std::string& error) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  fs::path temp = target;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      error = "cannot write " + temp.string();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  ec);
  fs::rename(temp, target, ec);
  if (ec) {
    error = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

int applyInstallCommand(const InstallCommand& command) {
  UserFolders user;
  if (const char* h = std::getenv("HOME")) user.home = h;
  if (const char* x = std::getenv("XDG_CONFIG_HOME")) user.xdgConfigHome = x;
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
    } else if (writeManifest(*path, manifestText(b, hostPath), error)) {
      std::printf("installed %s: %s\n", browserName(b), path->c_str());
    } else {
      std::fprintf(stderr, "vartok-host: %s: %s: %s\n", browserName(b), path->c_str(), error.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace vt::native
