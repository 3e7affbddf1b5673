#include "core/key_module.h"

#include "core/key_type_registry.h"

namespace vt {

StatusCode KeyModule::open(const Env& env, const KeyTypeRef& type, ModuleFile file) {
  module_.reset();
  config_ = KeyTypeConfig{};
  if (!KeyTypeRegistry(env.registry).findType(type, config_)) return status::kTypeNotConfigured;
  const std::u16string& path = file == ModuleFile::Hard ? config_.hardCtrlPath : config_.softCtrlPath;
  // Only an absolute path: a bare or relative one would be looked for along
  // the search path, where whoever can write to one of its folders decides.
  if (!isAbsolutePath(path, env.modules.pathStyle())) return status::kModuleNotLoadable;
  module_ = env.modules.load(path);
  return module_ ? status::kOk : status::kModuleNotLoadable;
}

}  // namespace vt
