// Windows modules: LoadLibraryW by path or name, GetProcAddress, FreeLibrary.
#include <windows.h>

#include <string>

#include "platform/module_loader.h"

namespace vt {

namespace {
class Win32Module : public LoadedModule {
 public:
  explicit Win32Module(HMODULE h) : h_(h) {}
  ~Win32Module() override { FreeLibrary(h_); }
  void* symbol(const char* name) override { return reinterpret_cast<void*>(GetProcAddress(h_, name)); }

 private:
  HMODULE h_;
};

class Win32Loader : public ModuleLoader {
 public:
  std::unique_ptr<LoadedModule> load(std::u16string_view path) override {
    if (path.empty()) return nullptr;
    const std::u16string p(path);
    HMODULE h = LoadLibraryW(reinterpret_cast<const wchar_t*>(p.c_str()));
    if (!h) return nullptr;
    return std::make_unique<Win32Module>(h);
  }
};
}  // namespace

ModuleLoader& systemModuleLoader() {
  static Win32Loader loader;
  return loader;
}

}  // namespace vt
