// BSTRs keep their length, embedded NULs and terminator.
#include "platform/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vt {
namespace {

TEST(Bstr, KeepsLengthEmbeddedNulsAndATerminator) {
  const char16_t text[] = {u'a', u'\0', u'b'};
  Bstr b = allocBstr(text, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(bstrLength(b), 3u);
  EXPECT_EQ(bstrWhole(b), std::u16string(text, 3));
  EXPECT_EQ(bstrToNul(b), u"a");
  EXPECT_EQ(b[3], u'\0');
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 6u) << "the byte length stands before the text";
  freeBstr(b);
}

TEST(Bstr, NullAndEmpty) {
  EXPECT_EQ(bstrLength(nullptr), 0u);
  EXPECT_EQ(bstrWhole(nullptr), u"");
  Bstr empty = allocBstr(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(bstrLength(empty), 0u);
  freeBstr(empty);
  freeBstr(nullptr);
  BstrOwner owner(allocBstr(u"x"));
  EXPECT_EQ(owner.str(), u"x");
}

}  // namespace
}  // namespace vt
