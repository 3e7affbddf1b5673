// The process's module loader, over the system's calls of module_os.h.
#include "platform/module_loader.h"

#include "platform/module_os.h"

namespace vt {

namespace {
class SystemModule : public LoadedModule {
 public:
  explicit SystemModule(moduleos::Handle h) : h_(h) {}
  ~SystemModule() override { moduleos::close(h_); }
  SystemModule(const SystemModule&) = delete;
  SystemModule& operator=(const SystemModule&) = delete;
  void* symbol(const char* name) override { return moduleos::symbol(h_, name); }

 private:
  moduleos::Handle h_;
};

std::unique_ptr<LoadedModule> own(moduleos::Handle h) {
  if (!h) return nullptr;
  try {
    return std::make_unique<SystemModule>(h);
  } catch (...) {
    moduleos::close(h);  // no owner yet: the module must not stay loaded
    throw;
  }
}

class SystemLoader : public ModuleLoader {
 public:
  std::unique_ptr<LoadedModule> load(std::u16string_view path) override {
    if (path.empty()) return nullptr;  // no path is no module, not the program itself
    return own(moduleos::open(path));
  }
  std::unique_ptr<LoadedModule> loadSystem(std::u16string_view name) override {
    if (name.empty()) return nullptr;
    return own(moduleos::openSystem(name));
  }
};
}  // namespace

PathStyle ModuleLoader::pathStyle() const { return moduleos::pathStyle(); }

ModuleLoader& systemModuleLoader() {
  static SystemLoader loader;
  return loader;
}

}  // namespace vt
