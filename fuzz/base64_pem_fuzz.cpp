// The base64 and PEM helpers of the enrolment members. What must hold:
// encoding then decoding gives the bytes back, wrapped or on one line; the
// line wrapper's length rule; the simple decoder never writes past the room
// it is given and agrees with the encoder; PEM stripping only ever shortens.
#include <cstdint>
#include <memory>
#include <string>

#include "enrol/base64_lines.h"
#include "enrol/request_pem.h"
#include "fuzz_support.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Arbitrary text through every reader.
  const std::string wrapped = WrapBase64Lines(text);
  const std::size_t l = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  fuzz::check(wrapped.size() == l + (l + 63) / 64, "L + ceil(L / 64) bytes");
  const std::vector<uint8_t> decoded = DecodeBase64Text(text);
  fuzz::check(decoded.size() <= text.size() / 4 * 3 + 3, "at most three quarters of the text");
  std::string stripped = text;
  StripRequestPem(stripped);
  fuzz::check(stripped.size() <= text.size() && text.find(stripped) != std::string::npos, "stripping only cuts");
  for (std::size_t room : {std::size_t(0), size / 4, size * 3 / 4}) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[room + 1]);
    fuzz::check(DecodeBase64Simple(text, std::span<uint8_t>(out.get(), room)) <= room, "within the room given");
  }

  // The bytes through the encoder and back.
  const std::string encoded = EncodeBase64(data, size);
  fuzz::check(encoded.size() == (size + 2) / 3 * 4 + (size + 47) / 48, "64-character lines, each ended by LF");
  fuzz::check(DecodeBase64Text(encoded) == bytes, "encoded and decoded: the same bytes");
  std::string oneLine;
  for (char c : encoded)
    if (c != '\n') oneLine += c;
  fuzz::check(DecodeBase64Text(oneLine) == bytes, "on one line: the same bytes");
  std::unique_ptr<uint8_t[]> out(new uint8_t[size + 1]);
  fuzz::check(DecodeBase64Simple(encoded, std::span<uint8_t>(out.get(), size)) == size &&
                  std::equal(bytes.begin(), bytes.end(), out.get()),
              "the simple decoder agrees with the encoder");
  return 0;
}
