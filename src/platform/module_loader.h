// Loading a DLL (or shared object) by absolute path, or a system library by
// name, and looking up its exports. Windows: LoadLibraryExW, GetProcAddress,
// FreeLibrary; Linux: dlopen, dlsym, dlclose. Unit tests hand the core
// in-process fakes.
#pragma once
#include <memory>
#include <string_view>

#include "platform/module_path.h"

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
  // Null when the file cannot be loaded. Core hands only absolute paths.
  virtual std::unique_ptr<LoadedModule> load(std::u16string_view path) = 0;
  // A system library (schannel.dll, Crypt32.dll) by its bare name, from the
  // system's folder only.
  virtual std::unique_ptr<LoadedModule> loadSystem(std::u16string_view name) { return load(name); }
  // What an absolute path looks like to this loader (the system's own).
  virtual PathStyle pathStyle() const;
};

ModuleLoader& systemModuleLoader();

}  // namespace vt
