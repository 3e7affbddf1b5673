#include "codec/base64.h"

#include <algorithm>
#include <climits>

#include "codec/openssl_owners.h"

namespace vt {

namespace {
constexpr std::size_t kLine = 64;

// The 6-bit value of a base64 alphabet character, or -1.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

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

std::string EncodeBase64Line(const uint8_t* bytes, std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX) / 2) return {};
  std::string s(4 * ((count + 2) / 3) + 1, '\0');
  const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(s.data()), bytes, static_cast<int>(count));
  s.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
  return s;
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

std::optional<std::vector<uint8_t>> DecodeBase64Strict(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (sextet(c) < 0 && c != '=') return std::nullopt;
    flat += c;
  }
  if (flat.empty() || flat.size() % 4 || flat.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  std::size_t pad = 0;
  while (pad < 2 && flat[flat.size() - 1 - pad] == '=') ++pad;
  // '=' only as padding at the very end
  if (flat.find('=') < flat.size() - pad) return std::nullopt;
  std::vector<uint8_t> b(flat.size() / 4 * 3);
  // EVP_DecodeBlock writes whole groups, counting padding as zero bytes.
  const int len = EVP_DecodeBlock(b.data(), reinterpret_cast<const unsigned char*>(flat.data()),
                                  static_cast<int>(flat.size()));
  if (len < 0) return std::nullopt;
  b.resize(static_cast<std::size_t>(len) - pad);
  return b;
}

std::size_t DecodeBase64Simple(std::string_view text, std::span<uint8_t> out) {
  std::size_t written = 0;
  auto put = [&](int value) {
    if (written < out.size()) out[written++] = static_cast<uint8_t>(value & 0xFF);
  };
  // Characters past the end read as the terminator, which is invalid.
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      ++i;
      continue;
    }
    const char c2 = at(i + 2), c3 = at(i + 3);
    const int x0 = sextet(at(i)), x1 = sextet(at(i + 1));
    const int x2 = c2 == '=' ? 0 : sextet(c2), x3 = c3 == '=' ? 0 : sextet(c3);
    if (x0 < 0 || x1 < 0 || x2 < 0 || x3 < 0) break;
    put((x0 << 2) | (x1 >> 4));
    if (c2 != '=') {
      put((x1 << 4) | (x2 >> 2));
      if (c3 != '=') put((x2 << 6) | x3);
    }
    i += 4;  // padding does not end the walk: the next group is decoded too
  }
  return written;
}

}  // namespace vt
