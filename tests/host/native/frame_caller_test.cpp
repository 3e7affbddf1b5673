// What core is told of the page behind a request: a page at both origins,
// the frame's first, or a page that cannot be read.
#include <gtest/gtest.h>

#include "host/native/frame_caller.h"

namespace vt::native {
namespace {

// A request body and the page addresses it should yield. The empty list does double duty as the
// expectation that the context is unreadable, so no case can describe a readable page without
// addresses.
struct CallerCase {
  const char* name;
  const char* body;
  std::vector<std::string> addresses;  // empty: a page that cannot be read
};
void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

class FrameCallerOf : public ::testing::TestWithParam<CallerCase> {};

// Sends the body through parseRequest first, because FrameCaller takes a parsed Request. A body
// with a bad origin, such as the number 5, must still parse; the fault then shows in the context
// and not as a parse failure.
TEST_P(FrameCallerOf, ARequest) {
  const CallerCase& c = GetParam();
  auto parsed = parseRequest(c.body);
  ASSERT_TRUE(std::holds_alternative<Request>(parsed));
  FrameCaller caller(std::get<Request>(parsed));
  const CallerContext context = caller.context();
  EXPECT_EQ(context.kind, CallerContext::Kind::Page) << "never local code";
  EXPECT_EQ(context.withoutPolicy, MissingPolicy::Ask);
  EXPECT_EQ(context.readable, !c.addresses.empty());
  EXPECT_EQ(context.addresses, c.addresses);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FrameCallerOf,
    ::testing::Values(
        CallerCase{"both", R"({"id": 1, "origin": "https://a.example", "topOrigin": "https://b.example:8443"})",
                   {"https://a.example", "https://b.example:8443"}},
        CallerCase{"an_international_name_in_ascii",
                   R"({"id": 1, "origin": "https://xn--bcher-kva.example", "topOrigin": "http://127.0.0.1:8080"})",
                   {"https://xn--bcher-kva.example", "http://127.0.0.1:8080"}},
        CallerCase{"no_top_level_origin", R"({"id": 1, "origin": "https://a.example"})", {}},
        CallerCase{"no_origin", R"({"id": 1, "topOrigin": "https://a.example"})", {}},
        CallerCase{"a_number", R"({"id": 1, "origin": 5, "topOrigin": "https://a.example"})",
                   {}},
        CallerCase{"opaque", R"({"id": 1, "origin": "null", "topOrigin": "https://a.example"})",
                   {}},
        CallerCase{"a_top_level_address", R"({"id": 1, "origin": "https://a.example", "topOrigin": "https://a.example/"})",
                   {}},
        CallerCase{"a_name_not_in_ascii", R"({"id": 1, "origin": "https://bücher.example", "topOrigin": "https://a.example"})",
                   {}},
        CallerCase{"a_trailing_dot", R"({"id": 1, "origin": "https://a.example.", "topOrigin": "https://a.example"})",
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::native
