// The floor of a member call: the registry reads and the module's load,
// export lookup, call and free that a member cannot do without, made
// straight on the platform's registry and loader with no control code.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module_loader.h"
#include "vartok/key_module.h"
#include "platform/registry.h"

namespace vt::bench {

class Floor {
 public:
  Floor(Registry& registry, ModuleLoader& loader) : registry_(registry), loader_(loader) {}

  // The hard module of the first subkey whose name ends in `code`, its four
  // values read as a lookup reads them.
  std::u16string findModule(std::u16string_view code);
  // Every key type's hard module, in one enumeration.
  std::vector<std::u16string> listModules();

  // Loads `path`, looks `name` up, calls `call(fn)` and frees the module.
  template <class Fn, class Call>
  int call(const std::u16string& path, const char* name, Call call) {
    std::unique_ptr<LoadedModule> module = loader_.load(path);
    if (!module) return -10000;
    void* address = module->symbol(name);
    if (!address) return -10001;
    // The module is told who calls before its export, as the module header asks of every caller.
    if (void* set = module->symbol("VtSetCallerContext")) {
      const VtCallerContext context{sizeof(VtCallerContext), nullptr, "00", nullptr};
      reinterpret_cast<VtSetCallerContextFn>(set)(&context);
    }
    return call(reinterpret_cast<Fn>(address));
  }

 private:
  std::u16string readValues(const std::u16string& subkeyPath);
  Registry& registry_;
  ModuleLoader& loader_;
};

}  // namespace vt::bench
