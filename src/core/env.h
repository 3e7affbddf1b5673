// What a control object works against: the registry, the module loader and
// the diagnostic log. The real ones in a DLL or host program; fakes in tests.
#pragma once

namespace vt {

class Registry;
class ModuleLoader;
class DiagnosticLog;

struct Env {
  Registry& registry;
  ModuleLoader& modules;
  DiagnosticLog& log;
};

// The process's real registry, module loader and log.
Env& systemEnv();

}  // namespace vt
