// In-process fake key-type modules: a loader that serves exports from tables
// the test fills, and counts what was loaded and freed.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/module_loader.h"

namespace vt::test {

class FakeModule {
 public:
  // Any function pointer (a captureless lambda with a leading + will do).
  template <class Fn>
  FakeModule& set(const std::string& name, Fn fn) {
    exports_[name] = reinterpret_cast<void*>(fn);
    return *this;
  }
  void remove(const std::string& name) { exports_.erase(name); }
  void* find(const std::string& name) const {
    auto it = exports_.find(name);
    return it == exports_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, void*> exports_;
};

class FakeModuleLoader : public ModuleLoader {
 public:
  // The module served for `path` (created on first use).
  FakeModule& add(const std::u16string& path);
  std::unique_ptr<LoadedModule> load(std::u16string_view path) override;

  int loads() const { return loads_; }
  int frees() const { return frees_; }
  int live() const { return loads_ - frees_; }
  const std::vector<std::u16string>& loadedPaths() const { return loaded_; }
  // Every export looked up, in order.
  const std::vector<std::string>& lookups() const { return lookups_; }

 private:
  friend class FakeLoaded;
  std::map<std::u16string, std::unique_ptr<FakeModule>> modules_;
  int loads_ = 0;
  int frees_ = 0;
  std::vector<std::u16string> loaded_;
  std::vector<std::string> lookups_;
};

}  // namespace vt::test
