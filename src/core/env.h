// What a control object works against: the registry, the module loader and
// the diagnostic log, and who calls it. The real ones in a DLL or host
// program; fakes in tests.
#pragma once

namespace vt {

class Registry;
class ModuleLoader;
class DiagnosticLog;
class Caller;
struct ConsentServices;
class AllowedOnce;

struct Env {
  Registry& registry;
  ModuleLoader& modules;
  DiagnosticLog& log;
  // The page that calls, for the origin policy; null for local code (the
  // process's own Env, the CLI). Each control object supplies its own.
  Caller* caller = nullptr;
  // Who is asked when a page calls and the machine has no policy (the
  // person's store and dialog); null: nobody, so such a page is refused.
  ConsentServices* consent = nullptr;
  // The sites this object was allowed once (each control object its own).
  AllowedOnce* once = nullptr;
};

// The process's real registry, module loader and log.
Env& systemEnv();

}  // namespace vt
