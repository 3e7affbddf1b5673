// While a FreedMemoryScan lives, every heap block freed through free() or
// realloc() — operator delete, OpenSSL's OPENSSL_free and the modules' frees
// all end there — is searched for a PIN before it goes: its 8-bit and its
// UTF-16LE form, and each of their runs one character shorter (a moved-from
// short string keeps all but its first character). Frees inside the C
// library itself (iconv's own buffers) do not pass through the interposed
// symbol and are not seen.
#pragma once
#include <string>
#include <string_view>

namespace vt::test {

class FreedMemoryScan {
 public:
  // `pin`: ASCII, 4 to 60 characters.
  explicit FreedMemoryScan(std::string_view pin);
  ~FreedMemoryScan();
  FreedMemoryScan(const FreedMemoryScan&) = delete;
  FreedMemoryScan& operator=(const FreedMemoryScan&) = delete;

  // Stops scanning; what was found stays readable.
  void stop();
  int blocksScanned() const;
  int findings() const;
  // One line per finding: the block's size, where the match was, which form.
  std::string report() const;
};

}  // namespace vt::test
