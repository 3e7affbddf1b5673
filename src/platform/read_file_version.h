// The "FileVersion" string of a file's version resource.
#pragma once
#include <string>

namespace vt {

// `path` in the ANSI code page. True and `out` set when the value was found
// for the first translation listed; false and `out` untouched otherwise.
bool readFileVersion(const std::string& path, std::u16string& out);

}  // namespace vt
