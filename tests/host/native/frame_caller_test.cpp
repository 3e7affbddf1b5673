// What core is told of the page behind a request: both origins, the frame's
// first, or a page that cannot be established.
#include <gtest/gtest.h>

#include "host/native/frame_caller.h"

namespace vt::native {
namespace {

struct CallerCase {
  const char* name;
  const char* body;
  Caller::Kind kind;
  std::vector<std::u16string> urls;
};
void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

class FrameCallerOf : public ::testing::TestWithParam<CallerCase> {};

TEST_P(FrameCallerOf, ARequest) {
  const CallerCase& c = GetParam();
  auto parsed = parseRequest(c.body);
  ASSERT_TRUE(std::holds_alternative<Request>(parsed));
  FrameCaller caller(std::get<Request>(parsed));
  std::vector<std::u16string> urls{u"left over"};
  EXPECT_EQ(caller.page(urls), c.kind);
  EXPECT_EQ(urls, c.urls);
  EXPECT_EQ(caller.origins().size(), c.urls.size());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FrameCallerOf,
    ::testing::Values(
        CallerCase{"both", R"({"id": 1, "origin": "https://a.example", "topOrigin": "https://b.example:8443"})",
                   Caller::Kind::Page, {u"https://a.example", u"https://b.example:8443"}},
        CallerCase{"an_international_name_in_ascii",
                   R"({"id": 1, "origin": "https://xn--bcher-kva.example", "topOrigin": "http://127.0.0.1:8080"})",
                   Caller::Kind::Page, {u"https://xn--bcher-kva.example", u"http://127.0.0.1:8080"}},
        CallerCase{"no_top_level_origin", R"({"id": 1, "origin": "https://a.example"})", Caller::Kind::PageUnknown, {}},
        CallerCase{"no_origin", R"({"id": 1, "topOrigin": "https://a.example"})", Caller::Kind::PageUnknown, {}},
        CallerCase{"a_number", R"({"id": 1, "origin": 5, "topOrigin": "https://a.example"})",
                   Caller::Kind::PageUnknown, {}},
        CallerCase{"opaque", R"({"id": 1, "origin": "null", "topOrigin": "https://a.example"})",
                   Caller::Kind::PageUnknown, {}},
        CallerCase{"a_top_level_address", R"({"id": 1, "origin": "https://a.example", "topOrigin": "https://a.example/"})",
                   Caller::Kind::PageUnknown, {}},
        CallerCase{"a_name_not_in_ascii", R"({"id": 1, "origin": "https://bücher.example", "topOrigin": "https://a.example"})",
                   Caller::Kind::PageUnknown, {}},
        CallerCase{"a_trailing_dot", R"({"id": 1, "origin": "https://a.example.", "topOrigin": "https://a.example"})",
                   Caller::Kind::PageUnknown, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::native
