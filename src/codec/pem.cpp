#include "codec/pem.h"

#include "codec/base64.h"

namespace vt {

namespace {
constexpr std::string_view kRequestBegin = "-----BEGIN CERTIFICATE REQUEST-----";
constexpr std::string_view kRequestEnd = "-----END CERTIFICATE REQUEST-----";
}  // namespace

void StripRequestPem(std::string& text) {
  const std::size_t begin = text.find(kRequestBegin);
  const std::size_t end = text.find(kRequestEnd);
  if (begin == std::string::npos || end == std::string::npos || end <= begin) return;
  text.erase(end);
  text.erase(0, begin + kRequestBegin.size());
}

std::optional<std::vector<uint8_t>> DecodePemOrBase64(std::string_view text, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  const std::size_t b = text.find(begin);
  if (b != std::string_view::npos) {
    const std::size_t e = text.find(end, b);
    if (e == std::string_view::npos) return std::nullopt;
    text = text.substr(b + begin.size(), e - b - begin.size());
  }
  return DecodeBase64Strict(text);
}

}  // namespace vt
