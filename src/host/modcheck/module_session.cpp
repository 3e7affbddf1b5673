#include "module_session.h"

#include "export_call.h"
#include "vartok/key_module.h"

namespace vt::modcheck {

bool ModuleSession::open(const std::u16string& path, const std::string& typeCode) {
  module_ = systemModuleLoader().load(path);
  if (!module_) return false;
  // Local code, as vartok-cli without --origin is.
  if (void* set = module_->symbol("VtSetCallerContext")) {
    VtCallerContext context{sizeof(VtCallerContext), nullptr, typeCode.empty() ? nullptr : typeCode.c_str(), nullptr};
    const Word arg = reinterpret_cast<Word>(&context);
    callExport(set, {&arg, 1});  // through the thunk: a stdcall one must not upset our stack
  }
  return true;
}

}  // namespace vt::modcheck
