// Byte strings, hexadecimal and base64 text, and a buffer that wipes itself.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace softkey {

using Bytes = std::vector<uint8_t>;

// Secret bytes: zeroed (OPENSSL_cleanse) when they go.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::size_t n) : b_(n, 0) {}
  Secret(const uint8_t* p, std::size_t n) : b_(p, p + n) {}
  Secret(const Secret&) = default;
  Secret& operator=(const Secret& o);
  Secret(Secret&& o) noexcept : b_(std::move(o.b_)) {}
  Secret& operator=(Secret&& o) noexcept;
  ~Secret();
  uint8_t* data() { return b_.data(); }
  const uint8_t* data() const { return b_.data(); }
  std::size_t size() const { return b_.size(); }
  void wipe();

 private:
  std::vector<uint8_t> b_;
};

std::string toHex(const uint8_t* p, std::size_t n);
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }
std::optional<Bytes> fromHex(std::string_view hex);

// Standard base64 on one line, no line breaks.
std::string toBase64(const uint8_t* p, std::size_t n);
inline std::string toBase64(const Bytes& b) { return toBase64(b.data(), b.size()); }
// Lines of 64 characters, each ending in LF, the last included.
std::string toBase64Lines(const uint8_t* p, std::size_t n);
// Base64 with any CR, LF, blanks or tabs between the characters; nullopt for
// anything else or a wrong length or padding.
std::optional<Bytes> fromBase64(std::string_view text);
// The DER of a text that is bare base64, or PEM with the label given (e.g.
// "CERTIFICATE"): the lines around the base64 are dropped.
std::optional<Bytes> fromPemOrBase64(std::string_view text, std::string_view label);

Bytes randomBytes(std::size_t n);  // RAND_bytes; throws std::runtime_error on failure

}  // namespace softkey
