// The few things the PKCS#11 key asks of the operating system. One file per
// platform (p11key_os_posix.cpp, p11key_os_win.cpp), chosen in CMake.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "p11_settings.h"

namespace p11key::os {

// A shared library loaded by its full path; unloaded when it goes.
class SharedLibrary {
 public:
  // Null when `path` is not absolute or the library does not load.
  static std::unique_ptr<SharedLibrary> open(const std::filesystem::path& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The administrator's settings. Linux: the file named by VARTOK_P11_CONF, or
// else /etc/vartok/p11key.conf. Windows: the REG_SZ values Library,
// TokenLabel, Slot and InitArgs under HKLM\SOFTWARE\Orvane\VtP11Key (this architecture's registry view).
// Nothing a page passes ever reaches them.
Settings adminSettings();

}  // namespace p11key::os
