#include "core/punycode.h"

#include <cstdint>
#include <limits>

namespace vt {

namespace {
constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr uint32_t kInitialBias = 72, kInitialN = 128;

char digit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}
}  // namespace

std::optional<std::string> punycodeEncode(std::u32string_view label) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  std::string out;
  for (char32_t c : label) {
    if (c > 0x10FFFF) return std::nullopt;
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  const uint32_t basic = static_cast<uint32_t>(out.size());
  uint32_t handled = basic;
  if (basic > 0) out.push_back('-');
  uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < label.size()) {
    uint32_t m = kMax;
    for (char32_t c : label)
      if (c >= n && c < m) m = c;
    if (m - n > (kMax - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out.push_back(digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycodeDecode(std::string_view text) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  std::u32string out;
  const std::size_t last = text.rfind('-');
  std::size_t at = 0;
  if (last != std::string_view::npos) {
    for (std::size_t i = 0; i < last; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) return std::nullopt;
      out.push_back(c);
    }
    at = last + 1;
  }
  uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  while (at < text.size()) {
    const uint32_t oldI = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (at >= text.size()) return std::nullopt;
      const char c = text[at++];
      uint32_t d;
      if (c >= 'a' && c <= 'z') d = static_cast<uint32_t>(c - 'a');
      else if (c >= 'A' && c <= 'Z') d = static_cast<uint32_t>(c - 'A');
      else if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0') + 26;
      else return std::nullopt;
      if (d > (kMax - i) / w) return std::nullopt;
      i += d * w;
      const uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (d < t) break;
      if (w > kMax / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const uint32_t points = static_cast<uint32_t>(out.size()) + 1;
    bias = adapt(i - oldI, points, oldI == 0);
    if (i / points > kMax - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

}  // namespace vt
