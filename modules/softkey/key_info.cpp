#include "key_info.h"

namespace softkey {
namespace {
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
}  // namespace

std::optional<std::vector<InfoKey>> parseKeyInfo(const Bytes& info) {
  std::vector<InfoKey> keys;
  std::size_t pos = 0;
  while (true) {
    if (info.size() - pos < 2) return std::nullopt;
    const std::size_t a = be16(&info[pos]);
    if (a == 0 || info.size() - pos - 2 < a + 2) return std::nullopt;
    const std::size_t bpos = pos + 2 + a;
    const std::size_t b = be16(&info[bpos]);
    if (info.size() - bpos - 2 < b) return std::nullopt;
    const bool ec = a == 32 && b == 32;
    if (!ec && b != 3) return std::nullopt;
    const auto at = [&](std::size_t i) { return info.begin() + static_cast<std::ptrdiff_t>(i); };
    InfoKey k{ec, Bytes(at(pos + 2), at(pos + 2 + a))};  // X, or the RSA modulus
    if (ec) k.key.insert(k.key.end(), at(bpos + 2), at(bpos + 2 + 32));
    keys.push_back(std::move(k));
    pos = bpos + 2 + b;
    if (pos == info.size()) break;
    if (info.size() - pos < 2 || info[pos] != '|' || info[pos + 1] != '|') return std::nullopt;
    pos += 2;
  }
  return keys;
}

}  // namespace softkey
