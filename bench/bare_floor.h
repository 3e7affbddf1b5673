// The native floor of a member call, bare: the key type's four values read
// from a plain table (the simplest structure that holds them), and dlopen,
// dlsym, the module's calls and dlclose, with no project code between.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vartok/key_module.h"

namespace vt::bench {

struct BareType {
  std::u16string subkey;  // seven characters, the code in the last two
  std::string hardPath, softPath, edition;
  uint32_t mid = 52;
};

class BareFloor {
 public:
  explicit BareFloor(std::vector<BareType> types) : types_(std::move(types)) {
    for (const BareType& t : types_) hardPaths_.push_back(t.hardPath);
  }

  // The hard module of the first type whose code is `code`; the other three
  // values are read too, as a lookup reads them.
  const std::string& findModule(std::u16string_view code) {
    for (const BareType& t : types_) {
      if (std::u16string_view(t.subkey).substr(5) != code) continue;
      seen_ = t.softPath.size() + t.edition.size() + t.mid;
      return t.hardPath;
    }
    return none_;
  }
  // Every type's hard module, in table order.
  const std::vector<std::string>& listModules() const { return hardPaths_; }

  template <class Fn, class Call>
  int call(const std::string& path, const char* name, Call call) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return -10000;
    void* address = dlsym(module, name);
    // The module is told who calls before its export, as the module header asks of every caller.
    if (void* set = address ? dlsym(module, "VtSetCallerContext") : nullptr) {
      const VtCallerContext context{sizeof(VtCallerContext), nullptr, "00", nullptr};
      reinterpret_cast<VtSetCallerContextFn>(set)(&context);
    }
    const int r = address ? call(reinterpret_cast<Fn>(address)) : -10001;
    dlclose(module);
    return r;
  }

 private:
  std::vector<BareType> types_;
  std::vector<std::string> hardPaths_;
  std::string none_;
  volatile std::size_t seen_ = 0;
};

}  // namespace vt::bench
