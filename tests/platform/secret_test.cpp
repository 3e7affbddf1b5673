// The one secret type: what it keeps, what it wipes, what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "platform/bstr.h"
#include "platform/codepage.h"
#include "platform/secret.h"

namespace vt {
namespace {

TEST(Secret, GrowingKeepsTheTextAndItsTerminator) {
  SecretText s;
  std::string expected;
  for (int i = 0; i < 300; ++i) {  // through several reallocations
    const char c = static_cast<char>('a' + i % 26);
    s.push_back(c);
    expected.push_back(c);
  }
  EXPECT_EQ(s.view(), expected);
  EXPECT_EQ(s.c_str()[s.size()], '\0');
  SecretWide w(u"1234", 4);
  w.append(std::u16string(100, u'9').data(), 100);
  EXPECT_EQ(w.view(), u"1234" + std::u16string(100, u'9'));
}

TEST(Secret, ShortTextsStayInOneAllocationOfAtLeast64Units) {
  SecretWide s(u"1", 1);
  const char16_t* storage = s.data();
  for (std::size_t i = 1; i + 1 < SecretWide::kMinUnits; ++i) s.push_back(u'2');
  EXPECT_EQ(s.data(), storage) << "no reallocation below the minimum, so no copy left behind";
}

TEST(Secret, AppendingAPartOfItselfAcrossAGrowth) {
  SecretText s("0123456789", 10);
  while (s.size() < 200) s.append(s.data(), s.size());  // the source moves with the storage
  ASSERT_EQ(s.size(), 320u);
  for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s.data()[i], static_cast<char>('0' + i % 10)) << "at " << i;
  s.assign(s.data() + 315, 5);
  EXPECT_EQ(s.view(), "56789");
}

TEST(Secret, ShrinkingAndClearingWipeWhatWasCut) {
  SecretText s("123456", 6);
  const char* storage = s.data();
  s.resize(2);
  EXPECT_EQ(s.view(), "12");
  for (int i = 2; i < 6; ++i) EXPECT_EQ(storage[i], '\0') << "at " << i;
  s.resize(4);
  EXPECT_EQ(std::string(s.data(), 4), std::string("12\0\0", 4)) << "grows zero-filled";
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(storage[0], '\0');
  EXPECT_EQ(storage[1], '\0');
}

TEST(Secret, MovesLeaveTheSourceEmptyAndComparisonIsByContent) {
  SecretText a("4321", 4);
  SecretText b(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_STREQ(a.c_str(), "") << "a moved-from secret is still a valid empty text";
  EXPECT_EQ(b.view(), "4321");
  SecretText c;
  c = std::move(b);
  EXPECT_EQ(c.view(), "4321");
  EXPECT_TRUE(c == SecretText("4321", 4));
  EXPECT_FALSE(c == SecretText("4322", 4));
  EXPECT_FALSE(c == SecretText("432", 3));
  EXPECT_TRUE(SecretText() == SecretText("", 0));
  SecretBytes zeros(3);
  EXPECT_EQ(zeros.size(), 3u);
  EXPECT_EQ(zeros.data()[0] | zeros.data()[1] | zeros.data()[2], 0);
}

TEST(Secret, RefusesSizesPastWhatCanBeAllocated) {
  SecretText s("12", 2);
  EXPECT_THROW(s.reserve(static_cast<std::size_t>(-1)), std::bad_alloc);
  EXPECT_THROW(s.append(s.data(), static_cast<std::size_t>(-1) - 1), std::bad_alloc);
  EXPECT_THROW(SecretWide().resize(SecretWide::maxSize() + 1), std::bad_alloc);
  EXPECT_EQ(s.view(), "12") << "a refused growth changes nothing";
}

TEST(Secret, FromABstrUpToItsFirstNulAndBackIntoOne) {
  const std::u16string text(u"12\0" u"34", 5);
  Bstr in = allocBstr(text);
  const SecretWide pin = bstrSecret(in);
  freeBstr(in);
  EXPECT_EQ(pin.view(), u"12");
  EXPECT_TRUE(bstrSecret(nullptr).empty());
  Bstr out = allocSecretBstr(pin);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(bstrWhole(out), u"12");
  freeSecretBstr(out);
  freeSecretBstr(nullptr);
}

TEST(Secret, CodePageConversionsMatchTheOrdinaryOnes) {
  for (const std::u16string& text : {std::u16string(), std::u16string(u"123456"), std::u16string(u"p\x00E9\x4E2D!"),
                                     std::u16string(200, u'7')}) {
    const std::string ordinary = toThreadAnsi(text);
    EXPECT_EQ(toThreadAnsiSecret(text).view(), ordinary) << text.size() << " units";
    EXPECT_EQ(fromThreadAnsiSecret(ordinary).view(), fromThreadAnsi(ordinary)) << text.size() << " units";
  }
}

}  // namespace
}  // namespace vt
