// Loading a DLL (or shared object) by path or name and looking up its
// exports. Windows: LoadLibraryW, GetProcAddress, FreeLibrary; Linux: dlopen,
// dlsym, dlclose. Unit tests hand the core in-process fakes.
#pragma once
#include <memory>
#include <string_view>

namespace vt {

class LoadedModule {
 public:
  virtual ~LoadedModule() = default;  // frees the module
  // The export of that ANSI name, or null.
  virtual void* symbol(const char* name) = 0;
};

class ModuleLoader {
 public:
  virtual ~ModuleLoader() = default;
  // Null when the file cannot be loaded.
  virtual std::unique_ptr<LoadedModule> load(std::u16string_view path) = 0;
};

ModuleLoader& systemModuleLoader();

}  // namespace vt
