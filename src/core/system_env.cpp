// The process's real registry, module loader, log and consent services.
#include "core/env.h"
#include "core/consent.h"
#include "core/diagnostic_log.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

namespace vt {

Env& systemEnv() {
  static Env env{systemRegistry(), systemModuleLoader(), DiagnosticLog::system(), nullptr, &systemConsentServices()};
  return env;
}

}  // namespace vt
