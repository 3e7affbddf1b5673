// DER of an OpenSSL object through its i2d function: measured, written into
// storage of that size (a byte vector, or a Secret for private keys), and
// checked to have written exactly that much.
#pragma once
#include <cstdint>
#include <vector>

namespace vt {

template <class T, class Out>
bool derInto(int (*i2d)(const T*, unsigned char**), const T* object, Out& out) {
  const int n = object ? i2d(object, nullptr) : -1;
  if (n <= 0) {
    out.resize(0);
    return false;
  }
  out.resize(static_cast<std::size_t>(n));
  unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
  if (i2d(object, &p) != n) {
    out.resize(0);
    return false;
  }
  return true;
}

// Empty when the object cannot be encoded (no DER encoding is empty).
template <class T>
std::vector<uint8_t> derOf(int (*i2d)(const T*, unsigned char**), const T* object) {
  std::vector<uint8_t> out;
  derInto(i2d, object, out);
  return out;
}

}  // namespace vt
