#include "enrol/request_text.h"

#include <string>

#include "codec/base64.h"
#include "codec/pem.h"
#include "platform/codepage.h"
#include "platform/crypt_string.h"

namespace vt {

namespace {
bool decodeWithCrypt32(const CryptStringDecoder& decoder, std::u16string_view text, uint8_t* out, uint32_t& capacity) {
  // The request as a text of its own, ended by a NUL: a request cut out of a
  // longer text is followed by "||" and the next request, and a decoder that
  // reads past the length it is given (Wine's finds a PEM header there)
  // would decode the next request instead.
  const std::u16string own(text);
  const auto length = static_cast<uint32_t>(own.size());
  uint32_t size = 0;
  const bool first = decoder.decode(own.c_str(), length, nullptr, &size);
  if (!out || capacity < size) {
    capacity = size;
    return false;
  }
  if (!first) return false;
  if (size == 0) return first;
  return decoder.decode(own.c_str(), length, out, &capacity);
}

bool decodeOwn(std::u16string_view text, uint8_t* out, uint32_t& capacity) {
  // The request's own characters up to its length (or a NUL within it): a
  // request cut out of a longer text ends where its "||" begins.
  std::string ansi = toThreadAnsi(text.substr(0, text.find(u'\0')));
  StripRequestPem(ansi);
  const uint64_t needed = static_cast<uint64_t>(ansi.size()) * 3 / 4;
  if (needed > UINT32_MAX) return false;
  if (!out || capacity < needed) {
    capacity = static_cast<uint32_t>(needed);
    return false;
  }
  const std::size_t written = DecodeBase64Simple(ansi, std::span<uint8_t>(out, capacity));
  if (written == 0) return false;
  capacity = static_cast<uint32_t>(written);
  return true;
}
}  // namespace

bool DecodeRequestText(ModuleLoader& loader, std::u16string_view text, uint8_t* out, uint32_t& capacity) {
  // A length of 0 would tell CryptStringToBinaryW to read up to a NUL, which
  // a request cut out of a longer text does not have: an empty request is
  // not decoded at all.
  if (text.empty() || text.size() > UINT32_MAX) {
    capacity = 0;
    return false;
  }
  // Looked up at every call; where the system lacks it (always on Linux) the
  // control's own decoder takes its place.
  const CryptStringDecoder crypt32(loader);
  if (crypt32.available()) return decodeWithCrypt32(crypt32, text, out, capacity);
  return decodeOwn(text, out, capacity);
}

}  // namespace vt
