// The process's environment settings, read in one place. Every caller
// treats an empty setting as an unset one, so both read as "".
#pragma once
#include <string>

namespace vt {

// The value of the environment variable `name` (ASCII) as UTF-8; "" when
// it is unset, empty or not text.
std::string environmentSetting(const char* name);  // environment_posix.cpp, environment_win.cpp

}  // namespace vt
