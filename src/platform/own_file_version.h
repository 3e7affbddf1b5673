// The control's own file version, as the Version property reports it.
#pragma once
#include <string>

namespace vt {

// Windows: the "FileVersion" string of the DLL's version resource, read from
// the file at every call; empty when it cannot be read.
// Linux: there is no version resource; the project version the library was
// built from (the same text the Windows resource carries).
std::u16string ownFileVersion();

}  // namespace vt
