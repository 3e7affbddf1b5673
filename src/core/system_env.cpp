// The process's real registry, module loader and log.
#include "core/env.h"
#include "core/diagnostic_log.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

namespace vt {

Env& systemEnv() {
  static Env env{systemRegistry(), systemModuleLoader(), DiagnosticLog::system()};
  return env;
}

}  // namespace vt
