#include "bytes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace softkey {

Secret& Secret::operator=(const Secret& o) {
  if (this != &o) {
    wipe();
    b_ = o.b_;
  }
  return *this;
}
Secret& Secret::operator=(Secret&& o) noexcept {
  if (this != &o) {
    wipe();
    b_ = std::move(o.b_);
  }
  return *this;
}
Secret::~Secret() { wipe(); }
void Secret::wipe() {
  if (!b_.empty()) OPENSSL_cleanse(b_.data(), b_.size());
  b_.clear();
}

std::string toHex(const uint8_t* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Bytes> fromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  Bytes b(hex.size() / 2);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    b[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return b;
}

std::string toBase64(const uint8_t* p, std::size_t n) {
  std::string s(4 * ((n + 2) / 3) + 1, '\0');
  const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(s.data()), p, static_cast<int>(n));
  s.resize(static_cast<std::size_t>(len));
  return s;
}

std::string toBase64Lines(const uint8_t* p, std::size_t n) {
  const std::string flat = toBase64(p, n);
  std::string s;
  for (std::size_t i = 0; i < flat.size(); i += 64) {
    s.append(flat, i, 64);
    s += '\n';
  }
  return s;
}

std::optional<Bytes> fromBase64(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '/' || c == '=';
    if (!ok) return std::nullopt;
    flat += c;
  }
  if (flat.empty() || flat.size() % 4) return std::nullopt;
  std::size_t pad = 0;
  while (pad < 2 && flat[flat.size() - 1 - pad] == '=') ++pad;
  // '=' only as padding at the very end
  if (flat.find('=') < flat.size() - pad) return std::nullopt;
  Bytes b(flat.size() / 4 * 3);
  const int len = EVP_DecodeBlock(b.data(), reinterpret_cast<const unsigned char*>(flat.data()),
                                  static_cast<int>(flat.size()));
  if (len < 0) return std::nullopt;
  b.resize(static_cast<std::size_t>(len) - pad);
  return b;
}

Bytes randomBytes(std::size_t n) {
  Bytes b(n);
  if (n && RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw std::runtime_error("RAND_bytes");
  return b;
}

std::optional<Bytes> fromPemOrBase64(std::string_view text, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  const std::size_t b = text.find(begin);
  if (b != std::string_view::npos) {
    const std::size_t e = text.find(end, b);
    if (e == std::string_view::npos) return std::nullopt;
    text = text.substr(b + begin.size(), e - b - begin.size());
  }
  return fromBase64(text);
}

}  // namespace softkey
