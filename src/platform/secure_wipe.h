// Wiping secrets (PINs) before their memory is freed, in a way the compiler
// cannot drop as a dead store.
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

// A string that is wiped when it goes. Move the secret in; never copy it out.
template <class Char>
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::basic_string<Char>&& s) noexcept : s_(std::move(s)) {}
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  ~SecretString() { secureWipe(s_); }
  const std::basic_string<Char>& get() const { return s_; }
  const Char* c_str() const { return s_.c_str(); }

 private:
  std::basic_string<Char> s_;
};

}  // namespace vt
