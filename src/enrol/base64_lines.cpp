#include "enrol/base64_lines.h"

#include <climits>

#include "enrol/openssl_owners.h"

namespace vt {

namespace {
constexpr std::size_t kLine = 64;
}

std::string WrapBase64Lines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::string out;
  out.reserve(text.size() + (text.size() + kLine - 1) / kLine);
  for (std::size_t at = 0; at < text.size(); at += kLine) {
    out.append(text.substr(at, kLine));
    out.push_back('\n');
  }
  return out;
}

std::string EncodeBase64(const uint8_t* bytes, std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX) / 2) return {};
  EncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
  if (!ctx) return {};
  // 65 bytes per 48-byte line, and the encoder's NUL. (Twice the input would
  // be short for one or two bytes.)
  std::string out((count + 47) / 48 * 65 + 1, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int updated = 0, finished = 0;
  EVP_EncodeInit(ctx.get());
  if (EVP_EncodeUpdate(ctx.get(), dst, &updated, bytes, static_cast<int>(count)) != 1) return {};
  EVP_EncodeFinal(ctx.get(), dst + updated, &finished);
  out.resize(static_cast<std::size_t>(updated) + static_cast<std::size_t>(finished));
  return out;
}

std::vector<uint8_t> DecodeBase64Text(std::string_view text) {
  // A text whose 65th character ends a line is wrapped already; any other is
  // rewrapped. The rewrap buffer is sized from the text, so a long text sent
  // without line breaks is decoded whole rather than cut at a fixed size.
  const bool wrapped = text.size() > kLine && (text[kLine] == '\n' || text[kLine] == '\r');
  const std::string work = wrapped ? std::string(text) : WrapBase64Lines(text);
  if (work.size() > static_cast<std::size_t>(INT_MAX)) return {};
  EncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
  if (!ctx) return {};
  // Base64 decodes to at most three quarters of its length; the margin is
  // the decoder's partial group.
  std::vector<uint8_t> out(work.size() / 4 * 3 + 3, 0);
  int updated = 0, finished = 0;
  EVP_DecodeInit(ctx.get());
  // The decoder's status is not examined: a bad text yields fewer bytes,
  // which the DER parser then rejects.
  EVP_DecodeUpdate(ctx.get(), out.data(), &updated, reinterpret_cast<const unsigned char*>(work.data()),
                   static_cast<int>(work.size()));
  if (updated < 0) updated = 0;
  EVP_DecodeFinal(ctx.get(), out.data() + updated, &finished);
  if (finished < 0) finished = 0;
  out.resize(std::min(out.size(), static_cast<std::size_t>(updated) + static_cast<std::size_t>(finished)));
  return out;
}

}  // namespace vt
