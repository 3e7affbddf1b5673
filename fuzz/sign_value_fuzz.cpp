// The signature-value splitter (the module's GetPubKeySignValue output as
// the page's hex text). What must hold: an output that is not split is its
// whole hex text; a split one gives "||"-joined 66-byte records, each at its
// 68-byte stride and inside the output; the hex decodes back to the bytes.
#include <cstdint>
#include <string>

#include "enrol/sign_value_text.h"
#include "fuzz_support.h"

using namespace vt;

namespace {
int nibble(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}
std::vector<uint8_t> unhex(std::u16string_view hex) {
  fuzz::check(hex.size() % 2 == 0, "hex of whole bytes");
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    fuzz::check(hi >= 0 && lo >= 0, "hex digits only");
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> output(data, data + size);
  const std::u16string text = SignValueText(output);
  const bool split = size >= 2 && data[1] == 0x40 && size / 66 != 1;
  if (!split) {
    fuzz::check(unhex(text) == output, "the whole output, in hex");
    return 0;
  }
  std::size_t records = 0, at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(u"||", at);
    if (end == std::u16string::npos) end = text.size();
    const std::vector<uint8_t> record = unhex(std::u16string_view(text).substr(at, end - at));
    fuzz::check(record.size() == 66, "66-byte records");
    const std::size_t from = 68 * records;
    fuzz::check(from + 66 <= size && std::equal(record.begin(), record.end(), data + from),
                "each record at its stride, inside the output");
    ++records;
    at = end == text.size() ? end : end + 2;
  }
  const std::size_t within = size < 66 ? 0 : (size - 66) / 68 + 1;
  fuzz::check(records == std::min(size / 66, within), "every record that lies within the output");
  return 0;
}
