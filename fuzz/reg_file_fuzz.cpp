// The .reg loader (key-type configuration files an administrator or an
// installer hands over). What must hold: a failure names its line (or the
// whole file: empty, or text in no encoding the loader reads); loading
// the same file twice leaves the registry as loading it once does (every
// line sets or removes, nothing accumulates).
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/memory_registry.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemoryRegistry registry;
  std::string error;
  const bool loaded = loadRegFile(registry, bytes, error);
  if (!loaded)
    fuzz::check(error.rfind("line ", 0) == 0 || error == "empty registry file" ||
                    error == "not UTF-16 or valid UTF-8 text",
                "a failure names its line, or is of the whole file");
  const std::string once = fuzz::dumpRegistry(registry);
  std::string again;
  fuzz::check(loadRegFile(registry, bytes, again) == loaded, "the same file gives the same answer");
  fuzz::check(again == error, "the same file gives the same message");
  fuzz::check(fuzz::dumpRegistry(registry) == once, "loading twice leaves what loading once leaves");
  return 0;
}
