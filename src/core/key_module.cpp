#include "core/key_module.h"

#include "core/key_type_registry.h"
#include "core/member_edge.h"
#include "vartok/key_module.h"
#include "codec/utf8.h"

namespace vt {

StatusCode KeyModule::open(const Env& env, const KeyTypeRef& type, ModuleFile file) {
  module_.reset();
  if (!KeyTypeRegistry(env.registry).findType(type, config_)) return status::kTypeNotConfigured;
  const std::u16string_view path = file == ModuleFile::Hard ? config_.hardCtrlPath : config_.softCtrlPath;
  // Only an absolute path: a bare or relative one would be looked for along
  // the search path, where whoever can write to one of its folders decides.
  if (!isAbsolutePath(path, env.modules.pathStyle())) return status::kModuleNotLoadable;
  module_ = env.modules.load(path);
  return module_ ? status::kOk : status::kModuleNotLoadable;
}

void KeyModule::tellCaller(const KeyTypeRef& type) {
  VtSetCallerContextFn set = nullptr;
  if (find("VtSetCallerContext", set) != status::kOk) return;
  const CallerContext& caller = admittedCaller();
  // A page is never told as local code: one whose own address names no
  // origin is the opaque origin "null", which no PIN setting serves.
  std::string origin;
  if (!caller.isLocal()) origin = caller.pageOrigin().value_or("null");
  // Only the units the lookup matched against the subkey's name (its sixth
  // and seventh, up to a NUL): the configured type's code. Whatever a page
  // adds after them found the same type, and a PIN dialog shows this name.
  std::u16string_view code = type.code.substr(0, 2);
  code = code.substr(0, code.find(u'\0'));
  std::string typeName;
  if (!utf16ToUtf8(code, typeName)) typeName.clear();
  VtCallerContext context{sizeof(VtCallerContext), caller.isLocal() ? nullptr : origin.c_str(),
                          typeName.empty() ? nullptr : typeName.c_str(), caller.ownerWindow};
  set(&context);
}

}  // namespace vt
