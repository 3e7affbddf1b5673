// The module loaded for a child's calls, as the control loads it: by its
// path, and told of the caller when it has the optional export.
#pragma once
#include <memory>
#include <string>

#include "platform/module_loader.h"

namespace vt::modcheck {

class ModuleSession {
 public:
  bool open(const std::u16string& path, const std::string& typeCode);
  void* symbol(const char* name) { return module_ ? module_->symbol(name) : nullptr; }
  void close() { module_.reset(); }

 private:
  std::unique_ptr<LoadedModule> module_;
};

}  // namespace vt::modcheck
