// The base64, PEM and hex codecs the control and the software key share.
// What must hold: encoding then decoding gives the bytes back (in lines, on
// one line, as PEM, as hex); the line wrapper's length rule; the strict
// decoder refuses rather than guesses and agrees with the lenient one on
// what it accepts; the request decoder never writes past the room it is
// given; PEM stripping only ever cuts.
#include <cstdint>
#include <memory>
#include <string>

#include "codec/base64.h"
#include "codec/hex.h"
#include "codec/pem.h"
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
  if (const auto strict = DecodeBase64Strict(text)) {
    fuzz::check(!strict->empty() && strict->size() <= text.size() / 4 * 3, "three bytes a group");
    fuzz::check(EncodeBase64Line(*strict).size() <= text.size(), "what the strict decoder took is base64");
  }
  std::string stripped = text;
  StripRequestPem(stripped);
  fuzz::check(stripped.size() <= text.size() && text.find(stripped) != std::string::npos, "stripping only cuts");
  (void)DecodePemOrBase64(text, "CERTIFICATE");
  for (std::size_t room : {std::size_t(0), size / 4, size * 3 / 4}) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[room + 1]);
    fuzz::check(DecodeBase64Simple(text, std::span<uint8_t>(out.get(), room)) <= room, "within the room given");
  }
  if (const auto hex = fromHex(text)) fuzz::check(toHex(*hex).size() == text.size(), "hex reads two digits a byte");

  // The bytes through each encoder and back.
  const std::string encoded = EncodeBase64(data, size);
  fuzz::check(encoded.size() == (size + 2) / 3 * 4 + (size + 47) / 48, "64-character lines, each ended by LF");
  fuzz::check(DecodeBase64Text(encoded) == bytes, "encoded and decoded: the same bytes");
  const std::string oneLine = EncodeBase64Line(data, size);
  fuzz::check(oneLine.find('\n') == std::string::npos && oneLine.size() == (size + 2) / 3 * 4, "one line");
  fuzz::check(DecodeBase64Text(oneLine) == bytes, "on one line: the same bytes");
  std::unique_ptr<uint8_t[]> out(new uint8_t[size + 1]);
  fuzz::check(DecodeBase64Simple(encoded, std::span<uint8_t>(out.get(), size)) == size &&
                  std::equal(bytes.begin(), bytes.end(), out.get()),
              "the request decoder agrees with the encoder");
  fuzz::check(fromHex(toHex(bytes)) == bytes, "hex round trip");
  if (!bytes.empty()) {  // nothing at all is no base64 text to the strict decoder
    fuzz::check(DecodeBase64Strict(oneLine) == bytes, "strict, one line: the same bytes");
    fuzz::check(DecodeBase64Strict(encoded) == bytes, "strict, in lines: the same bytes");
    const std::string pem = "-----BEGIN CERTIFICATE-----\n" + encoded + "-----END CERTIFICATE-----\n";
    fuzz::check(DecodePemOrBase64(pem, "CERTIFICATE") == bytes, "PEM round trip");
    fuzz::check(DecodePemOrBase64(oneLine, "CERTIFICATE") == bytes, "bare base64 through the PEM reader");
  }
  return 0;
}
