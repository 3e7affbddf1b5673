// The diagnostic log: records byte for byte, the day's file, a missing folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/diagnostic_log.h"
#include "core/log_record.h"
#include "platform/codepage.h"
#include "platform/shared_append_file.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

// Drives the log through a fixed clock and a fixed host, then reads the day's file back as raw
// bytes, so line ends, escapes and number forms are compared exactly. Most tests share a fixture
// with its own temporary folder, write one or more records and check the file's contents or that a
// file system entry was left alone. The clock picks both the time in the record and the day in the
// file name. Tests that loop over cases remove the day's file first, because records append. The
// last tests call the file name and process name helpers directly, at their length limits.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The clock and host can be changed between writes: the tests alter them after the log is built
// and expect the next record to show the new values.
class DiagnosticLogTest : public ::testing::Test {
 protected:
  // Members are initialised in the order declared. base needs dir, and log needs base, clock and
  // host, so log has to stay last.
  TempDir dir;
  FixedClock clock;
  FixedHost host;
  std::string base = (dir.path() / "Ardel_TEV.log").string();
  DiagnosticLog log{base, clock, host};
  // The day goes after the complete base name: "20250105" gives Ardel_TEV.log_20250105.log.
  std::filesystem::path file(const char* day) const { return dir.path() / (std::string("Ardel_TEV.log_") + day + ".log"); }
};

// The first line of a record under the fixture's default clock and host: day of month, time with
// milliseconds, tag, process path and the two ids. It ends in CR LF; the message follows on a line
// of its own, after a tab and in square brackets.
const char kPrefix[] =
    "[05,14:03:09.042] vartok: getMediaID enter: (Process name is:C:\\Apps\\host.exe,Process is 0x1a2c, thread is "
    "0x9f0)\r\n";

struct RecordCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*write)(DiagnosticLog&);
  const char* expected;
};

// Control bytes in the message, that is those below 0x20 and 0x7F, are written as \x and two
// upper-case hex digits: "A\nB\n" comes out as A\x0AB\x0A. The tab before the bracket and the CR
// LF after it belong to the record and stay raw. In the controls row the literal is split after
// \x01, because a hex escape would otherwise swallow the c that follows.
const RecordCase kRecords[] = {
    {"the example record", [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "begin strType = %s", "03"); },
     "\t[begin strType = 03]\r\n"},
    {"begin with no arguments", [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "begin"); },
     "\t[begin]\r\n"},
    {"an empty message", [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "%s", ""); }, "\t[]\r\n"},
    {"a LF inside a value is written as \\x0A, so it starts no line",
     [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "end psMediaID =%s", "A\nB\n"); },
     "\t[end psMediaID =A\\x0AB\\x0A]\r\n"},
    {"CR LF and a whole forged record stay inside the one record",
     [](DiagnosticLog& l) {
       // The value closes the bracket and carries a complete header line of its own. With its CR,
       // LF and tab escaped, the expected output is still a single message line.
       l.write("vartok: getMediaID enter", "begin strType =%s",
               "01]\r\n[05,14:03:09.043] vartok: _checkOrigin: (x)\r\n\t[page not allowed: origin = https://a");
     },
     "\t[begin strType =01]\\x0D\\x0A[05,14:03:09.043] vartok: _checkOrigin: (x)\\x0D\\x0A\\x09[page not allowed: "
     "origin = https://a]\r\n"},
    {"tab, other controls, ESC and DEL",
     [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "%s", "a\tb\x01" "c\x1f\x1b[2Jd\x7f"); },
     "\t[a\\x09b\\x01c\\x1F\\x1B[2Jd\\x7F]\r\n"},
    {"no control characters: every byte as it is, backslashes and 8-bit text too",
     [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "%s", "CN=a\\x0A, O=\xc4\xe4 ~ \x80\xff"); },
     "\t[CN=a\\x0A, O=\xc4\xe4 ~ \x80\xff]\r\n"},
    {"a count in lower-case hex", [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "end nCount =%x", 12); },
     "\t[end nCount =c]\r\n"},
    {"a negative code in decimal",
     [](DiagnosticLog& l) { l.write("vartok: getMediaID enter", "end errCode =%d", -10002); },
     "\t[end errCode =-10002]\r\n"},
};

TEST_F(DiagnosticLogTest, WritesTheRecordByteForByte) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.name);
    // Records append, so without this the comparison with one record would fail from the second
    // case on.
    std::filesystem::remove(file("20250105"));
    c.write(log);
    EXPECT_EQ(readFile(file("20250105")), std::string(kPrefix) + c.expected);
  }
}

// The tag holds conversion specifiers with no arguments to match. It must be copied as it stands;
// passed to a formatter as the format, %s and %n would read arguments that were never given.
TEST_F(DiagnosticLogTest, TheTagIsTextNotAFormat) {
  log.write("vartok: 100% %s %n done", "begin");
  EXPECT_EQ(readFile(file("20250105")),
            "[05,14:03:09.042] vartok: 100% %s %n done: (Process name is:C:\\Apps\\host.exe,Process is 0x1a2c, thread "
            "is 0x9f0)\r\n\t[begin]\r\n");
}

TEST_F(DiagnosticLogTest, IdsAreLowerCaseHexWithoutLeadingZeros) {
  // 6700 is 0x1a2c, the decimal input showing that the number is converted. Zero still gets one
  // digit, and the largest 32-bit value prints as eight f's without a sign.
  const struct {
    uint32_t process, thread;
    const char* text;
  } cases[] = {{6700, 0x9f0, "Process is 0x1a2c, thread is 0x9f0)"},
               {1, 0, "Process is 0x1, thread is 0x0)"},
               {0xFFFFFFFFu, 0xABCDEFu, "Process is 0xffffffff, thread is 0xabcdef)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::filesystem::remove(file("20250105"));
    host.process = c.process;
    host.thread = c.thread;
    log.write("t", "m");
    // The comma in front and the CR LF behind pin both ends of the text, so extra characters
    // around the ids would not match.
    EXPECT_NE(readFile(file("20250105")).find(std::string(",") + c.text + "\r\n"), std::string::npos);
  }
}

TEST_F(DiagnosticLogTest, RecordsAppendToTheDaysFile) {
  log.write("vartok: a enter", "begin");
  // Only the millisecond changes, from 042 to 043, so the day and with it the file stay the same.
  clock.time.millisecond = 43;
  log.write("vartok: a leave", "end errCode =%d", 0);
  const std::string text = readFile(file("20250105"));
  EXPECT_EQ(text,
            "[05,14:03:09.042] vartok: a enter: (Process name is:C:\\Apps\\host.exe,Process is 0x1a2c, thread is "
            "0x9f0)\r\n\t[begin]\r\n"
            "[05,14:03:09.043] vartok: a leave: (Process name is:C:\\Apps\\host.exe,Process is 0x1a2c, thread is "
            "0x9f0)\r\n\t[end errCode =0]\r\n");
}

TEST_F(DiagnosticLogTest, MidnightStartsTheNextDaysFile) {
  // The two writes are one millisecond apart across a year's end, so day, month and year all
  // change in the file name. One log object must choose the file anew for each record.
  clock.time = {2025, 12, 31, 23, 59, 59, 999};
  log.write("vartok: x enter", "begin");
  clock.time = {2026, 1, 1, 0, 0, 0, 0};
  log.write("vartok: x leave", "end");
  const std::string before = readFile(dir.path() / "Ardel_TEV.log_20251231.log");
  const std::string after = readFile(dir.path() / "Ardel_TEV.log_20260101.log");
  // rfind with position 0 matches only at the start of the text, so this is a "begins with" check.
  EXPECT_EQ(before.rfind("[31,23:59:59.999] vartok: x enter: ", 0), 0u) << before;
  EXPECT_EQ(before.find("leave"), std::string::npos);
  EXPECT_EQ(after.rfind("[01,00:00:00.000] vartok: x leave: ", 0), 0u) << after;
  EXPECT_EQ(after.find("enter"), std::string::npos);
}

TEST_F(DiagnosticLogTest, TheFileMayBeOpenElsewhereAtTheSameTime) {
  // This handle opens the file before the log does and stays open throughout. Its two appends
  // enclose the log's record, so the order in the file shows that neither writer overwrote the
  // other.
  SharedAppendFile other(file("20250105").string());
  ASSERT_TRUE(other.isOpen());
  ASSERT_TRUE(other.append("first\r\n"));
  log.write("t", "m");
  ASSERT_TRUE(other.append("last\r\n"));
  const std::string text = readFile(file("20250105"));
  EXPECT_EQ(text.rfind("first\r\n[05,", 0), 0u) << text;
  EXPECT_NE(text.find("\t[m]\r\nlast\r\n"), std::string::npos) << text;
}

TEST_F(DiagnosticLogTest, AMissingFolderIsNeverCreated) {
  const auto missing = dir.path() / "mrv";
  DiagnosticLog elsewhere((missing / "Ardel_TEV.log").string(), clock, host);
  elsewhere.write("vartok: getMediaID enter", "begin strType = %s", "03");
  EXPECT_FALSE(std::filesystem::exists(missing));
  // The record is dropped, not written somewhere else in the parent folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Whoever can write to the log's folder could put a link there under the
// day's name; the record never goes through it.
TEST_F(DiagnosticLogTest, TheDaysFileIsNeverOpenedThroughALink) {
  // A second folder, so the link's target lies outside the log's own.
  const TempDir elsewhere;
  const auto target = elsewhere.path() / "victim.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // link is made.
  std::ofstream(target, std::ios::binary) << "precious\n";
  std::error_code made;
  std::filesystem::create_symlink(target, file("20250105"), made);
  if (made) GTEST_SKIP() << "this system makes no symbolic links here: " << made.message();
  log.write("vartok: getMediaID enter", "begin strType = %s", "03");
  EXPECT_EQ(readFile(target), "precious\n") << "the link's target is untouched";
  EXPECT_TRUE(std::filesystem::is_symlink(file("20250105"))) << "the link stays a link";

  std::filesystem::remove(file("20250105"));
  std::filesystem::create_directory(file("20250105"));
  log.write("vartok: getMediaID enter", "begin strType = %s", "03");
  EXPECT_TRUE(std::filesystem::is_empty(file("20250105"))) << "nor into a folder of that name";
  // With the obstacle gone, the same log object writes again: an earlier failure to open does not
  // switch it off.
  std::filesystem::remove(file("20250105"));
  log.write("vartok: getMediaID enter", "begin strType = %s", "03");
  EXPECT_NE(readFile(file("20250105")).find("begin strType = 03"), std::string::npos) << "a plain file is written";
}

// No placeholder is put in: the comma follows the colon directly.
TEST_F(DiagnosticLogTest, AnEmptyHostPathGivesAnEmptyName) {
  host.path.clear();
  log.write("t", "m");
  EXPECT_NE(readFile(file("20250105")).find("(Process name is:,Process is 0x1a2c"), std::string::npos);
}

// The closing bracket is part of the search, so a message cut at some buffer size would not be
// found.
TEST_F(DiagnosticLogTest, ALongMessageIsWrittenWhole) {
  const std::string big(100000, 'x');
  log.write("t", "end psMediaID =%s", big.c_str());
  EXPECT_NE(readFile(file("20250105")).find("\t[end psMediaID =" + big + "]\r\n"), std::string::npos);
}

TEST(LogFileName, KeepsTheBasesOwnExtension) {
  EXPECT_EQ(logFileName("C:\\mrv\\Ardel_TEV.log", {2025, 1, 5, 0, 0, 0, 0}), "C:\\mrv\\Ardel_TEV.log_20250105.log");
}

TEST(LogFileName, ANameThatDoesNotFit260BytesIsNotMade) {
  // 259 bytes with the terminator is the longest name.
  const std::string suffix = "_20250105.log";
  // The suffix has 13 characters. 246 letters make a name of 259 bytes, which is accepted; 247
  // make 260, and the result is empty instead of a shortened name.
  EXPECT_TRUE(logFileName(std::string(259 - suffix.size(), 'a'), {2025, 1, 5, 0, 0, 0, 0}).has_value());
  EXPECT_FALSE(logFileName(std::string(260 - suffix.size(), 'a'), {2025, 1, 5, 0, 0, 0, 0}).has_value());
}

TEST(ProcessNameForLog, FitsIn259BytesCutBetweenCharacters) {
  EXPECT_EQ(processNameForLog(std::u16string(259, u'a')), std::string(259, 'a'));
  EXPECT_EQ(processNameForLog(std::u16string(300, u'a')), std::string(259, 'a'));
  // A character whose ANSI form takes more than one byte is never split.
  const std::string wide = toSystemAnsi(u"\u4e2d");
  // The character starts at byte 259, the last one available. How many bytes it takes depends on
  // the system code page, so both outcomes are provided for: one byte fits, more than one leaves
  // only the 258 letters.
  const std::string cut = processNameForLog(std::u16string(258, u'a') + u"\u4e2d");
  if (wide.size() > 1)
    EXPECT_EQ(cut, std::string(258, 'a'));
  else
    EXPECT_EQ(cut, std::string(258, 'a') + wide);
  // Nor is one beyond U+FFFF, whose two UTF-16 units are one character.
  const std::u16string pair = u"\U0001F600";
  const std::string pairAnsi = toSystemAnsi(pair);
  // Guards the subtraction below, which is unsigned. After 200 letters 59 bytes remain; a pair of
  // 4 bytes, for example, leaves room for 55 of the b's.
  ASSERT_LT(pairAnsi.size(), 59u);
  EXPECT_EQ(processNameForLog(std::u16string(200, u'a') + pair + std::u16string(100, u'b')),
            std::string(200, 'a') + pairAnsi + std::string(59 - pairAnsi.size(), 'b'));
  // A pair that reaches past the cut goes whole or not at all: its high
  // half alone would fit and leave a lone unit's form in the record.
  const std::string atCut = processNameForLog(std::u16string(258, u'a') + pair + u"b");
  // Only one byte is left after the 258 letters. A longer form is dropped whole and the b behind
  // it is not moved up into the gap.
  EXPECT_EQ(atCut, pairAnsi.size() > 1 ? std::string(258, 'a') : std::string(258, 'a') + pairAnsi)
      << "the pair's form is " << pairAnsi.size() << " bytes";
}

}  // namespace
}  // namespace vt::test
