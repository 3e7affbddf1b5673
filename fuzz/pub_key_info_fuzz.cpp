// The public-key info builder (GetPubKeySignValue's requests, one to three
// PKCS#10 requests joined by "||"). What must hold: an info is at most 1,000
// bytes and reads back, item by item, in the control's byte layout, one item
// per request. First input byte: 0 the rest is the whole text (UTF-16);
// 1 the rest holds up to three request DERs separated by FF FF, each sent as
// bare base64 or PEM.
#include <cstdint>
#include <string>

#include "codec/base64.h"
#include "enrol/pub_key_info.h"
#include "fuzz_support.h"

using namespace vt;

namespace {
std::size_t be16(const std::vector<uint8_t>& b, std::size_t at) { return std::size_t(b[at]) << 8 | b[at + 1]; }

// The number of items, or 0 when the info does not read as the layout says.
std::size_t items(const std::vector<uint8_t>& info) {
  std::size_t pos = 0, count = 0;
  while (true) {
    if (info.size() - pos < 2) return 0;
    const std::size_t a = be16(info, pos);
    if (info.size() - pos - 2 < a + 2) return 0;
    const std::size_t b = be16(info, pos + 2 + a);
    if (info.size() - pos - 4 - a < b) return 0;
    const bool ec = a == 32 && b == 32;
    const bool rsa = b == 3 && info[pos + 4 + a] == 1 && info[pos + 5 + a] == 0 && info[pos + 6 + a] == 1;
    if (!ec && !rsa) return 0;
    if (rsa && (a == 0 || info[pos + 2] == 0)) return 0;  // a minimal, non-empty modulus
    ++count;
    pos += 4 + a + b;
    if (pos == info.size()) return count;
    if (info.size() - pos < 2 || info[pos] != '|' || info[pos + 1] != '|') return 0;
    pos += 2;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 2;
  ++data, --size;
  std::u16string text;
  if (mode == 0) {
    text = fuzz::utf16Of(data, size);
  } else {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    for (int piece = 0; piece < 3 && at <= input.size(); ++piece) {
      std::size_t end = input.find("\xFF\xFF", at);
      if (end == std::string::npos || piece == 2) end = input.size();
      const std::string der = input.substr(at, end - at);
      std::string b64 = EncodeBase64(reinterpret_cast<const uint8_t*>(der.data()), der.size());
      if (!der.empty() && (der[0] & 1))
        b64 = "-----BEGIN CERTIFICATE REQUEST-----\r\n" + b64 + "-----END CERTIFICATE REQUEST-----";
      if (piece) text += u"||";
      text += fuzz::widened(b64);
      at = end + 2;
    }
  }
  fuzz::NothingLoader loader;
  std::vector<uint8_t> info;
  if (!GetSelfDefPubKeyInfo(loader, text, info)) {
    fuzz::check(info.empty(), "a failure gives no info");
    return 0;
  }
  fuzz::check(info.size() <= kPubKeyInfoLimit, "at most 1,000 bytes");
  fuzz::check(items(info) >= 1 && items(info) <= 3, "the info reads back in its layout");
  return 0;
}
