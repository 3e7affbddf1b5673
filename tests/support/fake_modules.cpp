#include "support/fake_modules.h"

namespace vt::test {

class FakeLoaded : public LoadedModule {
 public:
  FakeLoaded(FakeModuleLoader& owner, FakeModule& module) : owner_(owner), module_(module) {}
  ~FakeLoaded() override { ++owner_.frees_; }
  void* symbol(const char* name) override {
    owner_.lookups_.push_back(name);
    return module_.find(name);
  }

 private:
  FakeModuleLoader& owner_;
  FakeModule& module_;
};

FakeModule& FakeModuleLoader::add(const std::u16string& path) {
  auto& slot = modules_[path];
  if (!slot) slot = std::make_unique<FakeModule>();
  return *slot;
}

std::unique_ptr<LoadedModule> FakeModuleLoader::load(std::u16string_view path) {
  auto it = modules_.find(std::u16string(path));
  if (it == modules_.end()) return nullptr;
  ++loads_;
  loaded_.emplace_back(path);
  return std::make_unique<FakeLoaded>(*this, *it->second);
}

}  // namespace vt::test
