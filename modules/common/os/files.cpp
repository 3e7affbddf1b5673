#include "files.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "codec/hex.h"

namespace vtmod::os {

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
  uint8_t random[6];
  if (RAND_bytes(random, sizeof random) != 1) throw std::runtime_error("RAND_bytes");
  std::filesystem::path temp = target;
  temp += ".tmp-" + vt::toHex(random, sizeof random);
  return temp;
}

}  // namespace vtmod::os
