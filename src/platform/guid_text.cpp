#include "platform/guid_text.h"

namespace vt {

std::u16string guidToText(const Guid& g) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s = u"{";
  auto put = [&](uint8_t b) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  };
  // Data1, Data2 and Data3 are little-endian in memory; Data4 is bytes.
  for (int i : {3, 2, 1, 0}) put(g[i]);
  s.push_back(u'-');
  for (int i : {5, 4}) put(g[i]);
  s.push_back(u'-');
  for (int i : {7, 6}) put(g[i]);
  s.push_back(u'-');
  for (int i : {8, 9}) put(g[i]);
  s.push_back(u'-');
  for (int i = 10; i < 16; ++i) put(g[i]);
  s.push_back(u'}');
  return s;
}

}  // namespace vt
