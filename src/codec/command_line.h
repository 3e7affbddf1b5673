// One argument of a Windows command line. Pure: the installer's custom
// action and vartok-modcheck's child processes both build lines with it.
#pragma once
#include <string>
#include <string_view>

namespace vt {

// `arg` as one argument of a Windows command line, as CommandLineToArgvW and
// the C runtime read it back: quoted, its quotes and the backslashes before
// them (and before the closing quote) escaped.
std::u16string commandLineArgument(std::u16string_view arg);

}  // namespace vt
