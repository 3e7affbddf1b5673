// UTF-16 text (registry values, BSTRs) as UTF-8, the form the origin
// policy works in.
#pragma once
#include <string>
#include <string_view>

namespace vt {

// False for a lone surrogate: such text names no host and is not guessed at.
bool utf16ToUtf8(std::u16string_view text, std::string& out);

}  // namespace vt
