// The store's file format: what is read back, and what is refused as corrupt.
#include <gtest/gtest.h>

#include "record_file.h"

namespace softkey {
namespace {

TEST(RecordFile, RoundTripsFieldsWithEqualsSignsInValues) {
  Record r;
  r.fields["subject"] = "CN=Alice,O=Bank";
  r.fields["seq"] = "3";
  const std::string text = formatRecord(r, "kind 1");
  EXPECT_EQ(text, "kind 1\nseq=3\nsubject=CN=Alice,O=Bank\n");
  const auto back = parseRecord(text, "kind 1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fields, r.fields);
}

TEST(RecordFile, RefusesMalformedText) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"other magic", "kind 2\na=1\n"},
      {"last line without LF (cut short)", "kind 1\na=1"},
      {"line without '='", "kind 1\na\n"},
      {"empty name", "kind 1\n=1\n"},
      {"name twice", "kind 1\na=1\na=2\n"},
      {"CR", "kind 1\r\na=1\r\n"},
      {"NUL", std::string("kind 1\na=\0\n", 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parseRecord(c.text, "kind 1"));
  }
}

TEST(RecordFile, RefusesToWriteAValueThatWouldSplitALine) {
  Record r;
  r.fields["subject"] = "CN=a\nb=c";
  EXPECT_THROW(formatRecord(r, "kind 1"), std::invalid_argument);
}

}  // namespace
}  // namespace softkey
