// The fixed-buffer retry rule shared by the text queries.
#include "core/module_calls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vt {
namespace {

TEST(CallWithRetry, RetriesOnceWithSizePlusOneOnlyWhenMoreIsAsked) {
  struct Case {
    const char* name;
    int offered;
    int asked;  // what the module leaves in the size variable with -1101
    int calls;
    std::size_t lastBuffer;
    StatusCode code;
  };
  const Case cases[] = {
      {"2,600 asked of 2,600: no retry", 2600, 2600, 1, 2600, -1101},
      {"5,000 asked of 2,600: a 5,001-byte retry", 2600, 5000, 2, 5001, 0},
      {"259 asked of 259: no retry", 259, 259, 1, 260, -1101},
      {"260 asked of 259: a 261-byte retry", 259, 260, 2, 261, 0},
      {"300 asked of 259: a 301-byte retry", 259, 300, 2, 301, 0},
      {"16 MiB asked: the largest retry", 2600, kMaxModuleAnswerBytes, 2, std::size_t(kMaxModuleAnswerBytes) + 1, 0},
      {"16 MiB + 1 asked: -10004, no retry", 2600, kMaxModuleAnswerBytes + 1, 1, 2600, -10004},
      {"0x7fffffff asked: -10004, no retry", 259, 0x7fffffff, 1, 260, -10004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    std::vector<int> sizesSeen;
    std::vector<char> buffer;
    const std::size_t first = c.offered == 2600 ? 2600 : 260;
    StatusCode code = callWithRetry(first, c.offered,
                                    [&](char* out, int* size) {
                                      ++calls;
                                      sizesSeen.push_back(*size);
                                      if (*size < c.asked || calls == 1) {
                                        *size = c.asked;
                                        return -1101;
                                      }
                                      std::strcpy(out, "ok");
                                      return 0;
                                    },
                                    buffer);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(buffer.size(), c.lastBuffer);
    if (calls == 2) {
      EXPECT_EQ(sizesSeen[1], c.asked) << "the size as the module left it";
      EXPECT_EQ(textInBuffer(buffer), "ok");
    }
  }
}

// A module's size word alone must not make the control allocate more than
// the ceiling: above it, the buffer is never made nor the module called again.
TEST(QueryThenCall, TakesSizesUpToTheCeilingAndRefusesLargerOnesUnallocated) {
  struct Case {
    const char* name;
    int reported;
    StatusCode code;
    int calls;
  };
  const Case cases[] = {
      {"nothing", 0, 0, 2},
      {"the ceiling", kMaxModuleAnswerBytes, 0, 2},
      {"one past the ceiling", kMaxModuleAnswerBytes + 1, -10004, 1},
      {"0x7fffffff", 0x7fffffff, -10004, 1},
      {"negative", -1, -10004, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    std::vector<uint8_t> out{1, 2, 3};
    const StatusCode code = queryThenCall(
        [&](uint8_t*, int* size) {
          ++calls;
          *size = c.reported;
          return 0;
        },
        out);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(calls, c.calls);
    if (code == 0) EXPECT_EQ(out.size(), static_cast<std::size_t>(c.reported));
    else EXPECT_LE(out.capacity(), 3u) << "nothing allocated for the size";
  }
}

TEST(TextInBuffer, NeverReadsPastTheBuffer) {
  std::vector<char> unterminated(4, 'x');
  EXPECT_EQ(textInBuffer(unterminated), "xxxx");
}

}  // namespace
}  // namespace vt
