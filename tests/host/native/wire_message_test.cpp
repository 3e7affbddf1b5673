// Wire messages: lengths whose bytes are LF, CR and Ctrl-Z, the size limit,
// input that ends early, and never a byte read past the message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/native/wire_message.h"

namespace vt::native {
namespace {

// Hands out at most `chunk` bytes a read, like a pipe; counts what was taken.
class PipeSource : public ByteSource {
 public:
  // The chunk must be at least 1: with 0 each read would return 0, the same answer as at the end
  // of the bytes.
  PipeSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t read(char* buf, std::size_t n) override {
    // The smallest of what is asked, the chunk and what is left: asked for 4 with a chunk of 3 and
    // 10 bytes left, it gives 3. As k is never more than what is left, the subtraction cannot
    // wrap, and at the end k is 0.
    std::size_t k = std::min({n, chunk_, bytes_.size() - taken_});
    std::memcpy(buf, bytes_.data() + taken_, k);
    taken_ += k;
    return k;
  }
  std::size_t taken() const { return taken_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t taken_ = 0;
};

// Only the four length bytes, in the machine's order, so a test can announce a length that the
// bytes after it do not match.
std::string prefix(uint32_t length) {
  std::string p(4, '\0');
  std::memcpy(p.data(), &length, 4);
  return p;
}

// Built from pointer and size, so a NUL inside the body does not cut the copy short.
std::string bodyOf(const WireMessage& f) { return std::string(f.body.c_str(), f.body.size()); }

struct SizeCase {
  uint32_t size;
  std::size_t chunk;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes in reads of " << c.chunk; }

TEST(WireMessage, NoMessageIsAWireMessageOfNoBytes) {
  // A view of nothing may have no buffer at all: nothing is copied from it.
  EXPECT_EQ(encodeWireMessage(std::string_view()), std::string(4, '\0'));
  PipeSource in(encodeWireMessage(std::string_view()), 4);
  const WireMessage f = readWireMessage(in);
  EXPECT_EQ(f.status, ReadStatus::Message);
  EXPECT_EQ(f.length, 0u);
}

class WireMessageSizes : public ::testing::TestWithParam<SizeCase> {};

// A second message follows the first in the same source. One byte too many taken with the first
// would show in the count and also spoil the second, and after both the source must report a plain
// end.
TEST_P(WireMessageSizes, ComeBackWholeAndNothingPastThemIsRead) {
  const SizeCase c = GetParam();
  std::string message(c.size, '\0');
  // The pattern repeats every 8 bytes: LF, CR, Ctrl-Z, four printable characters, then the NUL
  // written out at index 7. A body thus holds the bytes that text-mode input would change or stop
  // at.
  for (uint32_t i = 0; i < c.size; ++i) message[i] = static_cast<char>("\n\r\x1a{\"}x\0"[i % 8]);
  const std::string next = encodeWireMessage("{}");
  PipeSource in(encodeWireMessage(message) + next, c.chunk);

  WireMessage f = readWireMessage(in);
  ASSERT_EQ(f.status, ReadStatus::Message);
  EXPECT_EQ(f.length, c.size);
  // Compared inside EXPECT_TRUE, so a failure does not print two bodies of up to a mebibyte.
  EXPECT_TRUE(bodyOf(f) == message);
  EXPECT_EQ(in.taken(), 4u + c.size) << "read past the message";
  EXPECT_EQ(bodyOf(readWireMessage(in)), "{}");
  EXPECT_EQ(readWireMessage(in).status, ReadStatus::End);
}

// The lengths put those same bytes into the prefix: on a little-endian machine 0x0D0A is sent as
// 0A 0D 00 00. Chunks of 1 and 3 split the prefix itself over several reads. The last case is the
// largest length still accepted.
INSTANTIATE_TEST_SUITE_P(Lengths, WireMessageSizes,
                         ::testing::Values(SizeCase{0, 64}, SizeCase{0x0A, 1}, SizeCase{0x0D, 3}, SizeCase{0x1A, 1},
                                           SizeCase{0x1A, 4096}, SizeCase{0x10A, 7}, SizeCase{0x0D0A, 5},
                                           SizeCase{0x0D1A0A, 65536}, SizeCase{70000, 4096},
                                           SizeCase{kMaxMessageBytes, 65536}));

TEST(WireMessage, TheLengthIsInTheMachinesByteOrder) {
  const std::string f = encodeWireMessage("abc");
  uint32_t n = 0;
  std::memcpy(&n, f.data(), 4);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(f.substr(4), "abc");
}

TEST(WireMessage, AMessageOfOneMiBAndOneIsDroppedKeepingItsHead) {
  // The start looks like a request and blanks fill the rest up to one byte over the limit, so the
  // head that is kept still shows the id.
  std::string big = "{\"id\": 5, \"member\": \"Version\"";
  big.resize(kMaxMessageBytes + 1, ' ');
  ASSERT_EQ(big.size(), kMaxMessageBytes + 1u);
  PipeSource in(prefix(kMaxMessageBytes + 1) + big + encodeWireMessage("{}"), 4096);
  WireMessage f = readWireMessage(in);
  EXPECT_EQ(f.status, ReadStatus::TooLarge);
  // Only the first kHeadBytes of the refused body come back, though all of it is taken from the
  // source. That leaves the next read at the start of a prefix, and the small message after it
  // arrives intact.
  EXPECT_EQ(bodyOf(f), big.substr(0, kHeadBytes));
  EXPECT_EQ(in.taken(), 4u + kMaxMessageBytes + 1) << "the dropped body is read to its end, no further";
  EXPECT_EQ(bodyOf(readWireMessage(in)), "{}");
}

struct CutCase {
  const char* name;
  std::string bytes;
  // End is for input that stops before the first byte of a length; once a single byte has come,
  // stopping early is Truncated.
  ReadStatus status;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class WireMessageCuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(WireMessageCuts, EndWithoutAMessage) {
  const CutCase& c = GetParam();
  // Reads of 3 bytes are shorter than the prefix, so even a whole length takes two of them.
  PipeSource in(c.bytes, 3);
  WireMessage f = readWireMessage(in);
  EXPECT_EQ(f.status, c.status);
  EXPECT_EQ(f.body.size(), 0u);
}

// The last two cases announce more than the limit and still expect Truncated, not TooLarge: the
// input ends before the announced body does. The strings with NUL bytes are given their length, as
// a plain literal would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Input, WireMessageCuts,
    ::testing::Values(CutCase{"nothing", "", ReadStatus::End},
                      CutCase{"one byte of a length", std::string("\x05", 1), ReadStatus::Truncated},
                      CutCase{"three bytes of a length", std::string("\x05\0\0", 3), ReadStatus::Truncated},
                      CutCase{"a length past the end", prefix(10) + "{\"id\":", ReadStatus::Truncated},
                      CutCase{"a length and no body", prefix(1), ReadStatus::Truncated},
                      CutCase{"4 GiB announced, a few bytes sent", prefix(0xFFFFFFFFu) + std::string(200, 'x'),
                              ReadStatus::Truncated},
                      CutCase{"over the limit, cut in its head", prefix(kMaxMessageBytes + 1) + "{\"id\"",
                              ReadStatus::Truncated}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may not hold blanks or commas, so "nothing" stays and "one byte of a length"
      // becomes one_byte_of_a_length. The cast keeps isalnum from being handed a negative value.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace vt::native
