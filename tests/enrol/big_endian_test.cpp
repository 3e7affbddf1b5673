// Big-endian bytes of the random number, length prefixes and the exponent.
#include <gtest/gtest.h>

#include "crypto_fixtures.h"
#include "enrol/big_endian.h"

namespace vt::test {
namespace {

TEST(PutBigEndian, TheLowOrderBytesMostSignificantFirst) {
  const struct {
    uint32_t value;
    int count;
    Bytes out;
  } cases[] = {
      {65537, 3, {0x01, 0x00, 0x01}},
      {65537, 4, {0x00, 0x01, 0x00, 0x01}},
      {1, 4, {0, 0, 0, 1}},
      {0x0102, 2, {0x01, 0x02}},
      {0x12345678, 2, {0x56, 0x78}},
      {0xFFFFFFFF, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.count));
    Bytes out(static_cast<std::size_t>(c.count));
    PutBigEndian(c.value, c.count, out.data());
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace vt::test
