// The parts of vartok-modcheck with no OS in them: how records cross from
// the child, how a module's bytes appear in evidence, the fault line a
// handler builds, the report's counts, exit status and JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export_table.h"
#include "platform/child/fault_trap.h"
#include "platform/child/line_reader.h"
#include "protocol.h"
#include "report.h"

namespace vt::modcheck {
namespace {

// A record is one line with tabs between its fields, so a tab or line end inside a value would
// break it up. Control bytes, 0x7F among them, each become one blank, and a byte above ASCII is
// spelled out in hexadecimal.
TEST(ModcheckProtocol, FieldsCarryNoSeparatorsAndShowBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"tab\there", "tab here"},
      {"new\nline\r", "new line "},
      {std::string("nul\0in", 6), "nul in"},
      {"\xC4rger", "\\xC4rger"},
      {"\x7F", " "},
  };
  for (const Case& c : cases) EXPECT_EQ(field(c.in), c.out) << "input " << quoted(c.in);
}

// The second argument is the most bytes shown. A text of exactly that length stays whole, without
// dots or a byte count.
TEST(ModcheckProtocol, QuotedCutsLongTextsAndSaysTheirLength) {
  EXPECT_EQ(quoted("abc"), "\"abc\"");
  EXPECT_EQ(quoted(std::string(127, '7'), 4), "\"7777...\" (127 bytes)");
  EXPECT_EQ(quoted(std::string(4, '7'), 4), "\"7777\"");
}

// An empty field keeps its place, even at the end, so the fields after it do not shift.
TEST(ModcheckProtocol, SplitKeepsEmptyFields) {
  EXPECT_EQ(splitFields("R\tid\t\tpass\t"), (std::vector<std::string>{"R", "id", "", "pass", ""}));
  EXPECT_EQ(splitFields("Z"), (std::vector<std::string>{"Z"}));
}

TEST(ModcheckProtocol, LinesComeWholeWhateverTheChunks) {
  LineReader r;
  std::string line;
  // The cut falls inside "query", so no line is ready until the second chunk brings its line feed.
  // The carriage return before that feed is dropped, and the unfinished "half" is handed out only
  // by rest, and only once.
  const std::string first = "B\t0\tq", second = "uery\r\nC\tx\nhalf";
  r.add(first.data(), first.size());
  EXPECT_FALSE(r.next(line));
  r.add(second.data(), second.size());
  ASSERT_TRUE(r.next(line));
  EXPECT_EQ(line, "B\t0\tquery");
  ASSERT_TRUE(r.next(line));
  EXPECT_EQ(line, "C\tx");
  EXPECT_FALSE(r.next(line));
  ASSERT_TRUE(r.rest(line));  // a child that died mid-line
  EXPECT_EQ(line, "half");
  EXPECT_FALSE(r.rest(line));
}

TEST(ModcheckFaultLine, GuardAndCrashLinesParseBack) {
  char buf[160];
  // Without a text the two numbers are written; with one, as in the next call, they are left out.
  // The line feed in front ends whatever half line the module may have printed, so the record
  // starts on a line of its own.
  faultLine(buf, sizeof buf, "guard", nullptr, 259, 259);
  EXPECT_STREQ(buf, "\nF\tguard\t259\t259\n");
  faultLine(buf, sizeof buf, "crash", "signal SIGSEGV", 0, 0);
  EXPECT_STREQ(buf, "\nF\tcrash\tsignal SIGSEGV\n");
  // Never past the room it is given.
  char small[8];
  faultLine(small, sizeof small, "crash", "a very long description", 0, 0);
  // Seven characters and the NUL fill the 8 bytes, so a long description is cut but still
  // terminated.
  EXPECT_EQ(std::string(small).size(), sizeof small - 1);
}

// Status 2, for a module that cannot be loaded or has none of the exports, goes before the 1 that
// its failed check alone would give. Skipped checks are counted but do not change the status.
TEST(ModcheckReport, ExitStatusAndSummary) {
  struct Case {
    const char* name;
    bool loadable, anyExport;
    std::vector<const char*> statuses;
    int exit;
    const char* summary;
  } cases[] = {
      {"all pass", true, true, {"pass", "skip"}, 0, "vartok-modcheck: 1 passed, 0 failed, 1 skipped: m"},
      {"one fails", true, true, {"pass", "fail"}, 1, "vartok-modcheck: 1 passed, 1 failed, 0 skipped: m"},
      {"no exports", true, false, {"fail"}, 2, "vartok-modcheck: 0 passed, 1 failed, 0 skipped: m (has none of the exports)"},
      {"not loadable", false, false, {"fail"}, 2, "vartok-modcheck: 0 passed, 1 failed, 0 skipped: m (cannot be loaded)"},
  };
  for (const Case& c : cases) {
    Report r;
    r.module = "m";
    r.loadable = c.loadable;
    r.anyExport = c.anyExport;
    // The values are the check's id, the export, the status and the evidence, in that order.
    for (const char* s : c.statuses) r.add({"sizes", "CSPName", s, "e"});
    EXPECT_EQ(r.exitStatus(), c.exit) << c.name;
    EXPECT_EQ(r.summaryLine(), c.summary) << c.name;
  }
}

TEST(ModcheckReport, JsonHasTheFieldsAndCounts) {
  Report r;
  r.module = "Z:/x/SampleKey.dll";
  r.add({"guard", "CSPName", "fail", "wrote at offset 259"});
  r.add({"timing", "CSPName", "pass", "1.0 us"});
  r.add({"cdecl", "CSPName", "skip", "x86 only"});
  // Parsed instead of compared as text, so the order of keys and the spacing stay free.
  const nlohmann::json j = nlohmann::json::parse(r.json());
  EXPECT_EQ(j["module"], "Z:/x/SampleKey.dll");
  EXPECT_EQ(j["passed"], 1);
  EXPECT_EQ(j["failed"], 1);
  ASSERT_EQ(j["checks"].size(), 3u);
  // Whole objects are compared, so an extra key in a check fails here as well as a missing one.
  EXPECT_EQ(j["checks"][0], (nlohmann::json{{"id", "guard"}, {"export", "CSPName"}, {"status", "fail"},
                                            {"evidence", "wrote at offset 259"}}));
}

TEST(ModcheckExports, TheSeventeenOnceEach) {
  EXPECT_EQ(exportTable().size(), 17u);
  for (const ExportEntry& e : exportTable()) {
    // Addresses are compared: the search must return the table's own entry. If a name stood twice,
    // the search could return only one of the two, and the other would fail here.
    EXPECT_EQ(findExport(e.name), &e) << e.name;
    // These three shapes must offer a buffer size above zero, and an entry of another shape must
    // not.
    const bool fetched = e.shape == Shape::Fixed || e.shape == Shape::Request || e.shape == Shape::Check;
    EXPECT_EQ(fetched, e.offeredBytes > 0) << e.name;
  }
  EXPECT_EQ(findExport("VtSetCallerContext"), nullptr);
}

}  // namespace
}  // namespace vt::modcheck
