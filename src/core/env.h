// What a control object works against: the registry, the module loader and
// the diagnostic log, and who calls it. The real ones in a DLL or host
// program; fakes in tests.
#pragma once

namespace vt {

class Registry;
class ModuleLoader;
class DiagnosticLog;
class Caller;

struct Env {
  Registry& registry;
  ModuleLoader& modules;
  DiagnosticLog& log;
  // The page that calls, for the origin policy; null for local code (the
  // process's own Env, the CLI). Each control object supplies its own.
  Caller* caller = nullptr;
};

// The process's real registry, module loader and log.
Env& systemEnv();

}  // namespace vt
