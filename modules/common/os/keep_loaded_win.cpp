// A module built KEEP_LOADED on Windows: pinned as it is first loaded, as
// -z nodelete keeps it on Linux, not only at its first call. A load and free
// without a call then leaves nothing behind either: the static libstdc++
// takes its exception pool at every load and no unload gives it back.
#include "own_module.h"

namespace {
const bool pinned = (vtmod::os::keepModuleLoaded(), true);
}
