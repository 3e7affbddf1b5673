// What every benchmark runs against: the in-memory registry configured with
// n key types whose modules are the bench module, the real module loader,
// the real (absent) log folder, and a control over them; and the same key
// types in the bare floor's table.
#pragma once
#include <string>

#include "bare_floor.h"
#include "bench_arg.h"
#include "core/control.h"
#include "core/env.h"
#include "core/diagnostic_log.h"
#include "platform/bstr.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"

namespace vt::bench {

// The bench module's path: VtBenchKey in the folder the build installs the
// modules in (BUILD/installed-modules-dir).
std::u16string benchModulePath();

class BenchWorld {
 public:
  // Key types "B" + index + two-digit code, 90 codes over and over (so that
  // 1,000 types have duplicate codes, as a walk must cope with).
  explicit BenchWorld(int types = 1);
  MemoryRegistry registry;
  Env env;
  Control control;
  const std::u16string modulePath;
  // The same key types in a plain table: the floor's.
  BareFloor floor;
};

}  // namespace vt::bench
