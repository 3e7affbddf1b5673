// Linux modules: dlopen by path (UTF-8), dlsym, dlclose.
#include <dlfcn.h>

#include "platform/module_loader.h"

namespace vt {

namespace {
std::string utf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

class DlModule : public LoadedModule {
 public:
  explicit DlModule(void* handle) : handle_(handle) {}
  ~DlModule() override { dlclose(handle_); }
  void* symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

class DlLoader : public ModuleLoader {
 public:
  std::unique_ptr<LoadedModule> load(std::u16string_view path) override {
    if (path.empty()) return nullptr;
    // RTLD_LOCAL: modules of different key types may export the same names.
    void* h = dlopen(utf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    return std::make_unique<DlModule>(h);
  }
};
}  // namespace

ModuleLoader& systemModuleLoader() {
  static DlLoader loader;
  return loader;
}

}  // namespace vt
