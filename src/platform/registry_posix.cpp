// Linux: the process registry is an in-memory one, filled from .reg files.
#include "platform/memory_registry.h"

namespace vt {

Registry& systemRegistry() {
  static MemoryRegistry registry;
  return registry;
}

}  // namespace vt
