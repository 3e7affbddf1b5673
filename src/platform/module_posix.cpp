// Linux modules: dlopen by path (UTF-8), dlsym, dlclose.
#include <dlfcn.h>

#include <optional>
#include <string>

#include "codec/utf8.h"
#include "platform/module_loader.h"

namespace vt {

namespace {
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
    // A path that is not valid UTF-16 (a lone surrogate) names no file.
    const std::optional<std::string> file = utf16ToUtf8(path);
    if (!file) return nullptr;
    void* h = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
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
