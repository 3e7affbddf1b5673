// The blank-padded text fields of PKCS#11 structures (serial number, label,
// manufacturer, model), as text. A library may fill a field to its end with
// no padding, or end it early with a NUL: neither makes us read past it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace p11key {

// The first `n` bytes at most, cut at the first NUL, trailing blanks removed.
std::string fixedText(const unsigned char* field, std::size_t n);

template <std::size_t N>
std::string fixedText(const unsigned char (&field)[N]) {
  return fixedText(field, N);
}

// A serial number the module can hand out as a media ID: 1 to 64 printable
// ASCII characters, none of them '|' (the separator of media ID lists).
bool usableMediaId(std::string_view serial);

// `text` padded with blanks into a field of `n` bytes (cut at n bytes, on a
// UTF-8 character boundary).
void padField(std::string_view text, unsigned char* field, std::size_t n);

}  // namespace p11key
