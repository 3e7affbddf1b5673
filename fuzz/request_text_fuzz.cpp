// The request text of GetPubKeySignValue: the "||" splitter and the request
// decoder (PEM stripping and the control's own base64 decoder, the path
// taken wherever the system decoder is missing). What must hold: the pieces
// put back together are the text; the decoder never writes past the size it
// asked for; a request made of real bytes decodes back to exactly them.
// First input byte: 0 the rest is request text (UTF-16), 1 the rest is the
// bytes of a request, sent as PEM or bare base64.
#include <cstdint>
#include <memory>
#include <string>

#include "codec/base64.h"
#include "codec/split.h"
#include "enrol/request_text.h"
#include "fuzz_support.h"

using namespace vt;

namespace {
// Decodes as the member does: size query, then exactly that much room.
bool decode(std::u16string_view text, std::vector<uint8_t>& bytes) {
  fuzz::NothingLoader loader;
  uint32_t capacity = 0;
  fuzz::check(!DecodeRequestText(loader, text, nullptr, capacity), "a size query decodes nothing");
  // Three quarters of the text in the ANSI code page: at most 3 bytes a UTF-16 unit.
  fuzz::check(capacity <= text.size() * 3, "the size asked for is within the text's");
  if (capacity == 0) return false;
  const uint32_t asked = capacity;
  std::unique_ptr<uint8_t[]> out(new uint8_t[asked]);  // exact: ASan sees a write past it
  if (!DecodeRequestText(loader, text, out.get(), capacity)) return false;
  fuzz::check(capacity <= asked, "no more bytes than the size asked for");
  bytes.assign(out.get(), out.get() + capacity);
  return true;
}

void splitHolds(std::u16string_view text) {
  // The rules of GetPubKeySignValue's requests and WritePKCS7's texts, and the
  // unbounded one of the software key.
  const JoinedRule rules[] = {{.maxPieces = 3, .leadingSplits = true, .splitsAfterSplit = false},
                              {.maxPieces = 3, .leadingSplits = false, .splitsAfterSplit = false},
                              {}};
  for (const JoinedRule& rule : rules) {
    const auto pieces = splitJoined(text, rule);
    fuzz::check(!pieces.empty() && pieces.size() <= rule.maxPieces, "one piece at least, no more than the rule's");
    std::u16string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i) joined += u"||";
      joined += pieces[i];
    }
    fuzz::check(joined == text, "the pieces joined again are the text");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 2;
  ++data, --size;
  if (mode == 0) {
    const std::u16string text = fuzz::utf16Of(data, size);
    splitHolds(text);
    std::vector<uint8_t> bytes;
    decode(text, bytes);
    return 0;
  }
  if (size < 2) return 0;
  // First byte: the form (bit 0: PEM, bit 1: CR LF line ends).
  const uint8_t form = data[0];
  const std::string base64 = EncodeBase64(data + 1, size - 1);
  std::string text;
  if (form & 1) text = "-----BEGIN CERTIFICATE REQUEST-----\n" + base64 + "-----END CERTIFICATE REQUEST-----\n";
  else text = base64;
  if (form & 2) {
    std::string crlf;
    for (char c : text) c == '\n' ? crlf += "\r\n" : crlf += c;
    text = crlf;
  }
  std::vector<uint8_t> bytes;
  fuzz::check(decode(fuzz::widened(text), bytes), "a request of real bytes decodes");
  fuzz::check(bytes == std::vector<uint8_t>(data + 1, data + size), "and decodes to exactly those bytes");
  return 0;
}
