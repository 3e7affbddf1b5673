// Wiping buffers before their memory is freed, in a way the compiler cannot
// drop as a dead store. Secrets themselves live in vt::Secret (secret.h).
#pragma once
#include <cstddef>
#include <string>

namespace vt {

inline void secureWipe(void* p, std::size_t size) noexcept {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// Wipes a string's whole storage (its capacity, not only its length) and
// empties it. Growing to the capacity never reallocates.
template <class Char>
void secureWipe(std::basic_string<Char>& s) noexcept {
  s.resize(s.capacity());
  secureWipe(s.data(), s.size() * sizeof(Char));
  s.clear();
}

}  // namespace vt
