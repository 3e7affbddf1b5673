// Linux: the person's own Vartok folder, where the answers and the question
// lock live. Found afresh at each call, for the environment may change.
#pragma once

#include <string>

namespace vt {

// $XDG_CONFIG_HOME/vartok, else $HOME/.config/vartok; both absolute, or
// there is no folder of the person's to trust (false). `base` gets the
// configuration folder above it.
bool personFolder(std::string& folder, std::string* base = nullptr);

}  // namespace vt
