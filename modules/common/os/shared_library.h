// A shared library a module loads by its full path (the PKCS#11 library
// the PKCS#11 key drives), unloaded when it goes.
#pragma once
#include <filesystem>
#include <memory>

namespace vtmod::os {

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

}  // namespace vtmod::os
