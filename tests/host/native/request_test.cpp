// The request envelope: the id that an answer needs, found even in a
// message that does not parse, and the origin.
#include <gtest/gtest.h>

#include "host/native/request.h"

namespace vt::native {
namespace {

struct IdCase {
  const char* text;
  std::optional<int64_t> id;
};
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.text; }

class LeadingId : public ::testing::TestWithParam<IdCase> {};

TEST_P(LeadingId, IsFoundOnlyWhereTheExtensionPutsIt) {
  const IdCase& c = GetParam();
  auto id = leadingId(c.text);
  ASSERT_EQ(id.has_value(), c.id.has_value());
  if (c.id) {
    EXPECT_EQ(id->get<int64_t>(), *c.id);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingId,
    ::testing::Values(IdCase{"{\"id\": 5, \"member\": ", 5}, IdCase{" \r\n{ \"id\" :\t-3 }", -3},
                      IdCase{"{\"id\":0,", 0}, IdCase{"{\"id\":9007199254740991,", 9007199254740991LL},
                      IdCase{"{\"id\":9007199254740992,", std::nullopt},   // past what a script holds exactly
                      IdCase{"{\"id\":12345678901234567,", std::nullopt},  // 17 digits
                      IdCase{"{\"id\":05,", std::nullopt}, IdCase{"{\"id\":5", std::nullopt},
                      IdCase{"{\"id\":5x", std::nullopt}, IdCase{"{\"id\":1.5,", std::nullopt},
                      IdCase{"{\"id\":\"5\",", std::nullopt}, IdCase{"{\"ID\":5,", std::nullopt},
                      IdCase{"{\"x\":1,\"id\":5,", std::nullopt}, IdCase{"[{\"id\":5}]", std::nullopt},
                      IdCase{"{\"id\":-,", std::nullopt}, IdCase{"", std::nullopt}));

TEST(ParseRequest, KeepsTheIdAndAnOriginText) {
  auto r = parseRequest(R"({"id": 42, "origin": "https://bank.example", "member": "Version", "args": []})");
  ASSERT_TRUE(std::holds_alternative<Request>(r));
  const Request& q = std::get<Request>(r);
  EXPECT_EQ(q.id, 42);
  EXPECT_EQ(q.origin, "https://bank.example");
  EXPECT_EQ(q.doc["member"], "Version");
}

TEST(ParseRequest, AnOriginThatIsNoTextIsNoOrigin) {
  for (const char* body : {R"({"id": 1})", R"({"id": 1, "origin": 7})", R"({"id": 1, "origin": null})",
                           R"({"id": 1, "origin": ["https://bank.example"]})"}) {
    auto r = parseRequest(body);
    ASSERT_TRUE(std::holds_alternative<Request>(r)) << body;
    EXPECT_FALSE(std::get<Request>(r).origin.has_value()) << body;
  }
}

TEST(ParseRequest, WipeStringsOverwritesEveryText) {
  Json doc = Json::parse(R"({"args": ["123456", {"pin": "987654"}], "n": 5})");
  wipeStrings(doc);
  EXPECT_EQ(doc["args"][0], std::string(6, '\0'));
  EXPECT_EQ(doc["args"][1]["pin"], std::string(6, '\0'));
  EXPECT_EQ(doc["n"], 5);
}

}  // namespace
}  // namespace vt::native
