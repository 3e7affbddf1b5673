// The module this code is linked into: its file, and keeping it loaded.
// The seam is a static library linked into each module, so "this code's
// module" is the module calling.
#pragma once
#include <string>

namespace vtmod::os {

// The module's own file path as 8-bit text; empty when it cannot be found.
std::string ownModulePath();

// Keeps the module that holds this code in the process once it has been
// loaded, so that what it keeps (a PIN cache, logged-in sessions) outlives
// the control's load-call-free of every member. On Linux the modules are
// linked with -z nodelete, which does this.
void keepModuleLoaded();

}  // namespace vtmod::os
