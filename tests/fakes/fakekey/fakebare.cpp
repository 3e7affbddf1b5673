// A module that loads but offers none of the key-type exports.
#include "platform/abi.h"

VT_MODULE_EXPORT int VT_CDECL FakeBareVersion(void) noexcept { return 1; }
