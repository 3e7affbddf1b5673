// vartok-cli's whole run, callable from a test program as from main.
#pragma once
#include <ostream>

namespace vt::cli {

// Exit status: 0 when the member succeeded and left errorNo at 0, 1
// otherwise, 2 for a usage error.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace vt::cli
