// A key type's vendor module, loaded for one member call and freed when the
// owner goes: the call path's steps that find the key type, load the module
// and look up the export.
#pragma once
#include <memory>
#include <string_view>

#include "core/env.h"
#include "core/key_type_config.h"
#include "core/key_type_registry.h"
#include "core/status.h"
#include "platform/module_loader.h"

namespace vt {

enum class ModuleFile { Hard, Soft };  // hardCtrlPath, or softCtrlPath

class KeyModule {
 public:
  // Finds the key type (-10002) and loads the module it names (-10000, also
  // for a path that is not absolute).
  StatusCode open(const Env& env, const KeyTypeRef& type, ModuleFile file);
  // Looks the export up (-10001).
  template <class Fn>
  StatusCode find(const char* name, Fn& fn) {
    void* address = module_ ? module_->symbol(name) : nullptr;
    if (!address) return status::kExportMissing;
    fn = reinterpret_cast<Fn>(address);
    return status::kOk;
  }
  // open and find in one.
  template <class Fn>
  StatusCode openExport(const Env& env, const KeyTypeRef& type, ModuleFile file, const char* name, Fn& fn) {
    StatusCode code = open(env, type, file);
    return code != status::kOk ? code : find(name, fn);
  }
  // Tells the module who calls, through its optional VtSetCallerContext:
  // the admitted caller's origin (null for local code), the type code as
  // the key type's name and the owner window. A module without the export
  // is called as before.
  void tellCaller(const KeyTypeRef& type);
  const KeyTypeConfig& config() const { return config_; }
  bool loaded() const { return module_ != nullptr; }

 private:
  KeyTypeConfig config_;
  std::unique_ptr<LoadedModule> module_;
};

}  // namespace vt
