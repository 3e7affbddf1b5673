// Wiping a secret's storage before it is freed.
#include <gtest/gtest.h>

#include "platform/secure_wipe.h"

namespace vt {
namespace {

template <class Char>
void expectWipedWhole(std::basic_string<Char> s) {
  s.reserve(64);
  const Char* storage = s.data();
  const std::size_t capacity = s.capacity();
  secureWipe(s);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.data(), storage) << "the storage stays the string's own";
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], Char(0)) << "at " << i;
}

TEST(SecureWipe, WipesTheWholeCapacityNotOnlyTheText) {
  expectWipedWhole<char>("1234");
  expectWipedWhole<char>(std::string(40, 'p'));
  expectWipedWhole<char16_t>(u"1234");
}

TEST(SecureWipe, AShortStringsInlineStorageIsWipedToo) {
  std::string s = "9876";
  const char* storage = s.data();
  const std::size_t capacity = s.capacity();
  secureWipe(s);
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], 0) << "at " << i;
}

}  // namespace
}  // namespace vt
