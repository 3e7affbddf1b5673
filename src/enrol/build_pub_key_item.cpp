#include "enrol/big_endian.h"
#include "enrol/pub_key_info.h"

namespace vt {

namespace {
// The exponent is always 65537, whatever the request holds.
constexpr uint32_t kExponent = 65537;
constexpr int kExponentBytes = 3;

void putLength(std::vector<uint8_t>& out, std::size_t length) {
  uint8_t prefix[2];
  PutBigEndian(static_cast<uint32_t>(length), 2, prefix);
  out.insert(out.end(), prefix, prefix + 2);
}
}  // namespace

bool BuildPubKeyItem(ModuleLoader& loader, std::u16string_view request, std::vector<uint8_t>& out,
                     std::size_t spaceLeft) {
  std::vector<uint8_t> key;
  uint32_t exponent = 0;
  if (!ReadRequestPubKey(loader, request, key, exponent)) return false;
  std::vector<uint8_t> item;
  if (key.size() == 64) {
    // Every 64-byte key is laid out as X and Y, a 512-bit RSA modulus too.
    putLength(item, 32);
    item.insert(item.end(), key.begin(), key.begin() + 32);
    putLength(item, 32);
    item.insert(item.end(), key.begin() + 32, key.end());
  } else {
    putLength(item, key.size());
    item.insert(item.end(), key.begin(), key.end());
    putLength(item, kExponentBytes);
    uint8_t e[kExponentBytes];
    PutBigEndian(kExponent, kExponentBytes, e);
    item.insert(item.end(), e, e + kExponentBytes);
  }
  if (item.size() > spaceLeft) return false;
  out.insert(out.end(), item.begin(), item.end());
  return true;
}

}  // namespace vt
