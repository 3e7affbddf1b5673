#include "core/key_module.h"

#include "core/key_type_registry.h"

namespace vt {

StatusCode KeyModule::open(const Env& env, const KeyTypeRef& type, ModuleFile file) {
  module_.reset();
  config_ = KeyTypeConfig{};
  if (!KeyTypeRegistry(env.registry).findType(type, config_)) return status::kTypeNotConfigured;
  const std::u16string& path = file == ModuleFile::Hard ? config_.hardCtrlPath : config_.softCtrlPath;
  if (!path.empty()) module_ = env.modules.load(path);
  return module_ ? status::kOk : status::kModuleNotLoadable;
}

}  // namespace vt
