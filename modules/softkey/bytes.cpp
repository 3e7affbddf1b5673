#include "bytes.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace softkey {

Bytes randomBytes(std::size_t n) {
  Bytes b(n);
  if (n && RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw std::runtime_error("RAND_bytes");
  return b;
}

}  // namespace softkey
