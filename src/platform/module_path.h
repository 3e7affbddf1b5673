// Whether a module path is absolute. A key type's module is loaded only by
// an absolute path: anything else would be looked for along the system's
// search path, where whoever can write to one of its folders decides what
// loads.
#pragma once
#include <string_view>

namespace vt {

enum class PathStyle {
  Windows,  // "C:\dir\m.dll", "C:/dir/m.dll", "\\server\share\m.dll"
  Posix,    // "/dir/m.so"
};

// Windows: a drive letter, a colon and a separator, or two separators and a
// server name (UNC, also "\\?\" forms). Not "m.dll", "dir\m.dll", "C:m.dll"
// (relative to the drive's current folder), nor "\m.dll" (to the current
// drive). Posix: a leading '/'.
bool isAbsolutePath(std::u16string_view path, PathStyle style);

}  // namespace vt
