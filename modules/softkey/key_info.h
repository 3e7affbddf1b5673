// The control's public-key info, read by its structure (the key bytes may
// themselves hold "||"): items of length-prefixed fields, EC (0x0020 X,
// 0x0020 Y) or RSA (n, modulus, 0x0003, exponent), separated by "||".
#pragma once
#include <optional>
#include <vector>

#include "bytes.h"

namespace softkey {

struct InfoKey {
  bool ec;
  Bytes key;  // the RSA modulus, or X | Y of an EC point (keyInfoForm's layout)
};

// nullopt when the info is not laid out that way.
std::optional<std::vector<InfoKey>> parseKeyInfo(const Bytes& info);

}  // namespace softkey
