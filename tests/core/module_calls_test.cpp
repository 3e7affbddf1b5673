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

TEST(TextInBuffer, NeverReadsPastTheBuffer) {
  std::vector<char> unterminated(4, 'x');
  EXPECT_EQ(textInBuffer(unterminated), "xxxx");
}

}  // namespace
}  // namespace vt
