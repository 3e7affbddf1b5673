#include "codec/assuan.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/secret.h"

namespace vt::assuan {
namespace {

TEST(AssuanEscape, ControlCharactersAndPercentCannotEndTheLine) {
  EXPECT_EQ(escape("key \"SN-1\" 50%"), "key \"SN-1\" 50%25");
  EXPECT_EQ(escape("a\nGETPIN\r\n"), "a%0AGETPIN%0D%0A");
  EXPECT_EQ(escape(std::string("\0\x1f\x7f", 3)), "%00%1F%7F");
  EXPECT_EQ(escape("用户"), "用户");  // UTF-8 passes as it is
}

struct ReplyCase {
  const char* name;
  std::string line;
  Reply kind;
  uint32_t errorCode;
  std::string data;  // what a data line adds
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class AssuanReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(AssuanReply, IsReadAsItsKind) {
  const ReplyCase& c = GetParam();
  vt::SecretText data;
  data.append("x", 1);  // what earlier data lines gave stays
  const ReplyLine r = readReply(c.line, data);
  EXPECT_EQ(r.kind, c.kind);
  if (c.kind == Reply::Error) {
    EXPECT_EQ(r.errorCode, c.errorCode);
  }
  EXPECT_EQ(std::string(data.c_str(), data.size()), "x" + c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AssuanReply,
    testing::Values(ReplyCase{"ok", "OK", Reply::Ok, 0, ""},
                    ReplyCase{"ok_with_text", "OK Pleased to meet you", Reply::Ok, 0, ""},
                    ReplyCase{"okay_is_no_ok", "OKAY", Reply::Malformed, 0, ""},
                    ReplyCase{"err", "ERR 83886179 Operation cancelled <Pinentry>", Reply::Error, 83886179, ""},
                    ReplyCase{"err_code_only", "ERR 5", Reply::Error, 5, ""},
                    ReplyCase{"err_without_code", "ERR", Reply::Malformed, 0, ""},
                    ReplyCase{"err_code_not_a_number", "ERR x1", Reply::Malformed, 0, ""},
                    ReplyCase{"err_code_too_large", "ERR 99999999999", Reply::Malformed, 0, ""},
                    ReplyCase{"data", "D 1234", Reply::Data, 0, "1234"},
                    ReplyCase{"data_escaped", "D 12%25%0a4", Reply::Data, 0, "12%\n4"},
                    ReplyCase{"data_empty", "D ", Reply::Data, 0, ""},
                    ReplyCase{"data_bad_escape", "D 12%4", Reply::Malformed, 0, ""},
                    ReplyCase{"data_bad_hex", "D 12%zz", Reply::Malformed, 0, ""},
                    ReplyCase{"status", "S PASSWORD_FROM_CACHE", Reply::Status, 0, ""},
                    ReplyCase{"comment", "# a comment", Reply::Comment, 0, ""},
                    ReplyCase{"inquire", "INQUIRE QUALITY", Reply::Inquire, 0, ""},
                    ReplyCase{"empty", "", Reply::Malformed, 0, ""},
                    ReplyCase{"garbage", "\xff\xfe", Reply::Malformed, 0, ""}),
    [](const testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

TEST(AssuanCancel, IsTheCancelCodeFromAnySource) {
  EXPECT_TRUE(isCancel(83886179));  // GPG_ERR_SOURCE_PINENTRY << 24 | 99
  EXPECT_TRUE(isCancel(99));
  EXPECT_FALSE(isCancel(83886081));
}

}  // namespace
}  // namespace vt::assuan
