// The module's signature output as the hexadecimal text the page receives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

// When the output's second byte is 0x40, it holds floor(L / 66) records of
// 66 bytes at a stride of 68 (2 bytes skipped behind each): more than one
// record gives their hex texts joined by "||", exactly one the whole output,
// none the empty text. Any other output is hex-encoded whole.
std::u16string SignValueText(const std::vector<uint8_t>& output);

}  // namespace vt
