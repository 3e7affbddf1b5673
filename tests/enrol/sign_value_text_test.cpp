// The module's signature output as the page's hexadecimal text.
#include <gtest/gtest.h>

#include "crypto_fixtures.h"
#include "enrol/sign_value_text.h"

namespace vt::test {
namespace {

// L bytes, byte i = i, except the second byte.
Bytes output(std::size_t length, uint8_t second) {
  Bytes b(length);
  for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<uint8_t>(i);
  if (length > 1) b[1] = second;
  return b;
}

std::string records(const Bytes& b, std::initializer_list<std::size_t> offsets) {
  std::string out;
  for (std::size_t at : offsets) {
    if (!out.empty()) out += "||";
    out += hex(Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 66));
  }
  return out;
}

TEST(SignValueText, RecordsOf66BytesAtAStrideOf68) {
  const struct {
    const char* name;
    std::size_t length;
    uint8_t second;
    std::vector<std::size_t> offsets;  // empty with whole: the whole output
    bool whole;
  } cases[] = {
      {"66 bytes, one record: whole", 66, 0x40, {}, true},
      {"131 bytes, one record: whole", 131, 0x40, {}, true},
      {"134 bytes, two records", 134, 0x40, {0, 68}, false},
      {"202 bytes, three records", 202, 0x40, {0, 68, 136}, false},
      {"132 bytes: the second record would end past the output", 132, 0x40, {0}, false},
      {"200 bytes: the third record would end past the output", 200, 0x40, {0, 68}, false},
      {"60 bytes: no record", 60, 0x40, {}, false},
      {"256 bytes, second byte not 0x40: whole", 256, 0x41, {}, true},
      {"1 byte: whole", 1, 0x40, {}, true},
      {"nothing", 0, 0x40, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = output(c.length, c.second);
    std::string expected;
    if (c.whole) {
      expected = hex(b);
    } else {
      for (std::size_t at : c.offsets) {
        if (!expected.empty()) expected += "||";
        expected += records(b, {at});
      }
    }
    EXPECT_EQ(SignValueText(b), widen(expected));
  }
  EXPECT_EQ(SignValueText(output(66, 0x40)).size(), 132u);
  EXPECT_EQ(SignValueText(output(134, 0x40)).size(), 266u);
  EXPECT_EQ(SignValueText(output(256, 0)).size(), 512u);
  EXPECT_EQ(SignValueText(output(60, 0x40)), u"");
}

}  // namespace
}  // namespace vt::test
