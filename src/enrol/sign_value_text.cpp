#include "enrol/sign_value_text.h"

#include "codec/hex.h"

namespace vt {

namespace {
constexpr std::size_t kRecord = 66;
constexpr std::size_t kStride = 68;

void appendHex(std::u16string& text, const uint8_t* bytes, std::size_t count) {
  const std::size_t at = text.size();
  text.resize(at + 2 * count);
  hexEncode(bytes, count, text.data() + at);
}
}  // namespace

std::u16string SignValueText(const std::vector<uint8_t>& output) {
  std::u16string text;
  const std::size_t length = output.size();
  if (length < 2 || output[1] != 0x40 || length / kRecord == 1) {
    appendHex(text, output.data(), length);
    return text;
  }
  const std::size_t records = length / kRecord;
  for (std::size_t i = 0; i < records; ++i) {
    // An output too short for all its records at the 68-byte stride gives
    // the records that lie within it, and none beyond its end.
    if (kStride * i + kRecord > length) break;
    if (i > 0) text += u"||";
    appendHex(text, output.data() + kStride * i, kRecord);
  }
  return text;
}

}  // namespace vt
