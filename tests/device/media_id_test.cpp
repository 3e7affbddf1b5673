// Media IDs and key counts of one key type and of all of them.
#include <cstring>

#include "core/error_no.h"
#include "device_fixture.h"
#include "platform/error_info.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

class MediaIdTest : public DeviceTest {
 protected:
  HResult getMediaID(std::u16string_view type, std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = control.getMediaID(In(type), &b);
    out = take(b);
    return hr;
  }
  HResult getAllMediaID(std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = control.getAllMediaID(&b);
    out = take(b);
    return hr;
  }
};

TEST_F(MediaIdTest, GetMediaIdReturnsTheModulesTextAndLogsIt) {
  addKey(u"KeyC_03", 0);
  key(0).on<fake::GetMediaID>(answerText("B|C"));
  setErrorNo(-7);
  std::u16string ids;
  EXPECT_EQ(getMediaID(u"03", ids), kSOk);
  EXPECT_EQ(ids, u"B|C");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(journal(), std::vector<std::string>{"k0 GetMediaID 2600"});
  EXPECT_EQ(modules.live(), 0);
  EXPECT_EQ(logText(), logRecord("vartok: getMediaID enter", "begin strType = 03") +
                           logRecord("vartok: _getShellNum enter", "begin strType =03") +
                           logRecord("vartok: _getShellNum leave", "end psMediaID =B|C") +
                           logRecord("vartok: getMediaID leave", "end strShellNum = B|C "));
}

// A module's answer can carry what a page put there (a certificate's DN):
// its line feed must not start a record of its own.
TEST_F(MediaIdTest, ALineFeedInTheModulesAnswerIsLoggedEscaped) {
  addKey(u"KeyC_03", 0);
  key(0).on<fake::GetMediaID>(answerText("A\nB"));
  std::u16string ids;
  getMediaID(u"03", ids);
  EXPECT_EQ(ids, u"A\nB") << "the value itself is not changed";
  EXPECT_NE(logText().find("\t[end psMediaID =A\\x0AB]\r\n"), std::string::npos) << logText();
}

struct MediaIdFailure {
  const char* name;
  std::u16string type;
  void (*arrange)(MediaIdTest&);
  StatusCode code;
  std::vector<std::string> journal;
};
void PrintTo(const MediaIdFailure& c, std::ostream* os) { *os << c.name; }  // not its bytes

class GetMediaIdFailureTest : public MediaIdTest, public ::testing::WithParamInterface<MediaIdFailure> {};

TEST_P(GetMediaIdFailureTest, ReturnsTheEmptyStringWithTheCodeInErrorNo) {
  const MediaIdFailure& c = GetParam();
  addKey(u"KeyC_03", 0);
  if (c.arrange) c.arrange(*this);
  std::u16string ids;
  EXPECT_EQ(getMediaID(c.type, ids), kSOk);
  EXPECT_EQ(ids, u"");
  EXPECT_EQ(errorNo(), c.code);
  EXPECT_EQ(journal(), c.journal);
  EXPECT_EQ(modules.live(), 0);
  EXPECT_FALSE(takeErrorInfo().has_value());
  // Enter records, no _getShellNum leave, the member's leave with the empty text.
  const std::string type = c.type == u"03" ? "03" : "09";
  EXPECT_EQ(logText(), logRecord("vartok: getMediaID enter", "begin strType = " + type) +
                           logRecord("vartok: _getShellNum enter", "begin strType =" + type) +
                           logRecord("vartok: getMediaID leave", "end strShellNum =  "));
}

const MediaIdFailure kMediaIdFailures[] = {
    {"module_code_passed_on", u"03",
     [](MediaIdTest& t) { t.key(0).on<fake::GetMediaID>([](char*, int*) { return -102; }); }, -102, {"k0 GetMediaID 2600"}},
    {"minus_1101_asking_2600_gets_no_retry", u"03",
     [](MediaIdTest& t) {
       t.key(0).on<fake::GetMediaID>([](char*, int* size) {
         *size = 2600;
         return -1101;
       });
     },
     -1101, {"k0 GetMediaID 2600"}},
    {"minus_1101_asking_less_gets_no_retry", u"03",
     [](MediaIdTest& t) {
       t.key(0).on<fake::GetMediaID>([](char*, int* size) {
         *size = -5;
         return -1101;
       });
     },
     -1101, {"k0 GetMediaID 2600"}},
    {"retry_failing_gives_its_code", u"03",
     [](MediaIdTest& t) {
       t.key(0).on<fake::GetMediaID>([](char*, int* size) {
         if (*size == 2600) {
           *size = 2601;
           return -1101;
         }
         return -200;
       });
     },
     -200, {"k0 GetMediaID 2600", "k0 GetMediaID 2601"}},
};

INSTANTIATE_TEST_SUITE_P(CallPath, GetMediaIdFailureTest, ::testing::ValuesIn(kMediaIdFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaIdTest, AModuleAskingForMoreIsCalledAgainWithSizePlusOneBytes) {
  addKey(u"KeyC_03", 0);
  // The retry's buffer is filled to its last byte (ASan would see a byte more
  // or less); the second call's size variable is the one the module left.
  key(0).on<fake::GetMediaID>([](char* out, int* size) {
    if (*size == 2600) {
      *size = 5000;
      return -1101;
    }
    if (*size != 5000) return -1;
    std::memset(out, 'x', 5000);
    out[5000] = '\0';
    return 0;
  });
  std::u16string ids;
  EXPECT_EQ(getMediaID(u"03", ids), kSOk);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(ids, std::u16string(5000, u'x'));
  EXPECT_EQ(journal(), (std::vector<std::string>{"k0 GetMediaID 2600", "k0 GetMediaID 5000"}));
}

TEST_F(MediaIdTest, TextWithoutItsNulIsReadOnlyToTheBuffersEnd) {
  addKey(u"KeyC_03", 0);
  key(0).on<fake::GetMediaID>([](char* out, int* /*size*/) {
    std::memset(out, 'y', 2600);  // no terminator anywhere
    return 0;
  });
  std::u16string ids;
  EXPECT_EQ(getMediaID(u"03", ids), kSOk);
  EXPECT_EQ(ids, std::u16string(2600, u'y'));
}

TEST_F(MediaIdTest, AllMediaIdsWalkTheTypesInReverse) {
  addKey(u"KeyB_02", 0);
  addKey(u"KeyC_03", 1);
  key(0).on<fake::GetMediaID>(answerText("A"));
  key(1).on<fake::GetMediaID>(answerText("B|C"));
  setErrorNo(-3);
  std::u16string ids;
  EXPECT_EQ(getAllMediaID(ids), kSOk);
  EXPECT_EQ(ids, u"B|C|A");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(journal(), (std::vector<std::string>{"k1 GetMediaID 2600", "k0 GetMediaID 2600"}));
  EXPECT_EQ(modules.live(), 0);
  EXPECT_EQ(logText(), logRecord("vartok: getAllMediaID enter", "begin") +
                           logRecord("vartok: _getShellNum enter", "begin strType =03") +
                           logRecord("vartok: _getShellNum leave", "end psMediaID =B|C") +
                           logRecord("vartok: _getShellNum enter", "begin strType =02") +
                           logRecord("vartok: _getShellNum leave", "end psMediaID =A") +
                           logRecord("vartok: getAllMediaID leave", "end strAllShellNum = B|C|A"));
}

struct WalkCase {
  const char* name;
  std::vector<std::pair<std::u16string, std::function<int(char*, int*)>>> types;  // in listing order
  HResult result;
  std::u16string ids;  // "(null)" for no BSTR
  std::vector<int> visited;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }  // not its bytes

class AllMediaIdWalkTest : public MediaIdTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(AllMediaIdWalkTest, JoinsSkipsAndWithdraws) {
  const WalkCase& c = GetParam();
  for (std::size_t i = 0; i < c.types.size(); ++i) {
    addKey(c.types[i].first, static_cast<int>(i));
    key(i).on<fake::GetMediaID>(c.types[i].second);
  }
  // An older member's message still on the thread must not travel with -10009.
  setErrorInfo(Guid{}, nullptr, u"an older failure");
  std::u16string ids;
  EXPECT_EQ(getAllMediaID(ids), c.result);
  EXPECT_EQ(ids, c.ids);
  EXPECT_EQ(errorNo(), c.result);
  if (c.result != kSOk) {
    EXPECT_FALSE(takeErrorInfo().has_value()) << "-10009 goes back as the HRESULT alone";
  }
  takeErrorInfo();
  std::vector<std::string> expected;
  for (int slot : c.visited) expected.push_back("k" + std::to_string(slot) + " GetMediaID 2600");
  EXPECT_EQ(journal(), expected);
  EXPECT_EQ(modules.live(), 0);
}

const auto kFail = [](char*, int*) { return -102; };

const WalkCase kWalks[] = {
    {"no_type_configured", {}, kSOk, u"", {}},
    {"empty_answers_add_nothing",
     {{u"KeyA_02", answerText("")}, {u"KeyB_03", answerText("X")}, {u"KeyC_04", answerText("")}}, kSOk, u"X",
     {2, 1, 0}},
    {"failing_types_are_passed_over", {{u"KeyA_02", answerText("A")}, {u"KeyB_03", kFail}}, kSOk, u"A", {1, 0}},
    {"type_01_with_a_key_listed_first_withdraws_all",
     {{u"KeyA_01", answerText("K")}, {u"KeyB_02", answerText("A")}, {u"KeyC_03", answerText("B")}}, -10009,
     u"(null)", {2, 1, 0}},
    {"type_01_with_a_key_listed_last_ends_the_walk",
     {{u"KeyB_02", answerText("A")}, {u"KeyA_01", answerText("K")}}, -10009, u"(null)", {1}},
    {"type_21_counts_as_a_type_one_code", {{u"KeyB_02", answerText("A")}, {u"KeyX_21", answerText("K")}}, -10009,
     u"(null)", {1}},
    {"type_10_does_not", {{u"KeyB_02", answerText("A")}, {u"KeyX_10", answerText("K")}}, kSOk, u"K|A", {1, 0}},
    {"type_01_without_a_key_is_passed_over", {{u"KeyA_01", answerText("")}, {u"KeyB_02", answerText("A")}}, kSOk,
     u"A", {1, 0}},
    {"type_01_that_fails_is_passed_over", {{u"KeyA_01", kFail}, {u"KeyB_02", answerText("A")}}, kSOk, u"A", {1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Walk, AllMediaIdWalkTest, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaIdTest, WithdrawnAnswerIsLoggedEmpty) {
  addKey(u"KeyB_02", 0);
  addKey(u"KeyA_01", 1);
  key(0).on<fake::GetMediaID>(answerText("A"));
  key(1).on<fake::GetMediaID>(answerText("K"));
  std::u16string ids;
  getAllMediaID(ids);
  const std::string log = logText();
  EXPECT_NE(log.find(logRecord("vartok: getAllMediaID leave", "end strAllShellNum = ")), std::string::npos) << log;
}

class CountsTest : public DeviceTest {
 protected:
  HResult counts(std::u16string_view type, int32_t& n) {
    n = -99;
    return control.getMediaIDCounts(In(type), &n);
  }
};

TEST_F(CountsTest, TheCountIsLoggedInLowerCaseHex) {
  addKey(u"KeyE_05", 0);
  key(0).on<fake::GetListNum>([] { return 12; });
  int32_t n;
  EXPECT_EQ(counts(u"05", n), kSOk);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(logText(), logRecord("vartok: getMediaIDCounts enter", "begin strType =05") +
                           logRecord("vartok: _getListNum enter", "begin strType =05") +
                           logRecord("vartok: _getListNum leave", "end nCount =c") +
                           logRecord("vartok: getMediaIDCounts leave", "end longKeyCount =c"));
}

TEST_F(CountsTest, FailuresGiveZeroAndTheCode) {
  addKey(u"KeyE_05", 0);
  modules.add(modulePath(0)).remove("GetListNum");
  addKeyType(u"KeyF_06", {u"c:\\keys\\none.dll"});
  const struct {
    std::u16string type;
    StatusCode code;
  } cases[] = {{u"09", -10002}, {u"06", -10000}, {u"05", -10001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::filesystem::remove(logFile());
    int32_t n;
    EXPECT_EQ(counts(c.type, n), kSOk);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(errorNo(), c.code);
    const std::string type = utf8(c.type);
    EXPECT_EQ(logText(), logRecord("vartok: getMediaIDCounts enter", "begin strType =" + type) +
                             logRecord("vartok: _getListNum enter", "begin strType =" + type) +
                             logRecord("vartok: getMediaIDCounts leave", "end longKeyCount =0"));
  }
  EXPECT_EQ(modules.live(), 0);
  EXPECT_TRUE(journal().empty());
}

TEST_F(CountsTest, ANegativeCountIsTheModulesWord) {
  addKey(u"KeyE_05", 0);
  key(0).on<fake::GetListNum>([] { return -1; });
  int32_t n;
  EXPECT_EQ(counts(u"05", n), kSOk);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_NE(logText().find("end nCount =ffffffff"), std::string::npos);
}

struct CountWalk {
  const char* name;
  std::vector<std::pair<std::u16string, int>> types;  // listing order, count
  HResult result;
  int32_t total;
  std::vector<int> visited;
};
void PrintTo(const CountWalk& c, std::ostream* os) { *os << c.name; }  // not its bytes

class AllCountsTest : public DeviceTest, public ::testing::WithParamInterface<CountWalk> {};

TEST_P(AllCountsTest, SumsOrWithdraws) {
  const CountWalk& c = GetParam();
  for (std::size_t i = 0; i < c.types.size(); ++i) {
    addKey(c.types[i].first, static_cast<int>(i));
    const int count = c.types[i].second;
    key(i).on<fake::GetListNum>([count] { return count; });
  }
  setErrorNo(-4);
  setErrorInfo(Guid{}, nullptr, u"an older failure");
  int32_t n = -99;
  EXPECT_EQ(control.getAllMediaIDCounts(&n), c.result);
  EXPECT_EQ(n, c.total);
  EXPECT_EQ(errorNo(), c.result);
  if (c.result != kSOk) {
    EXPECT_FALSE(takeErrorInfo().has_value()) << "no older message goes with -10009";
  }
  takeErrorInfo();
  std::vector<std::string> expected;
  for (int slot : c.visited) expected.push_back("k" + std::to_string(slot) + " GetListNum");
  EXPECT_EQ(journal(), expected);
}

const CountWalk kCountWalks[] = {
    {"none_configured", {}, kSOk, 0, {}},
    {"types_05_and_06_count_2_and_1", {{u"KeyE_05", 2}, {u"KeyF_06", 1}}, kSOk, 3, {1, 0}},
    {"type_01_with_keys_withdraws", {{u"KeyA_01", 1}, {u"KeyE_05", 2}}, -10009, 0, {1, 0}},
    {"type_01_visited_first_ends_the_walk", {{u"KeyE_05", 2}, {u"KeyA_01", 3}}, -10009, 0, {1}},
    {"type_01_with_no_key_is_passed_over", {{u"KeyA_01", 0}, {u"KeyE_05", 2}}, kSOk, 2, {1, 0}},
    {"type_01_with_a_negative_count_is_added", {{u"KeyA_01", -1}, {u"KeyE_05", 2}}, kSOk, 1, {1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Walk, AllCountsTest, ::testing::ValuesIn(kCountWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AllCountsTest, UnloadableTypesAddNothingAndTheTotalIsLogged) {
  addKey(u"KeyE_05", 0);
  key(0).on<fake::GetListNum>([] { return 26; });
  addKeyType(u"KeyF_06", {u"c:\\keys\\none.dll"});
  int32_t n = 0;
  EXPECT_EQ(control.getAllMediaIDCounts(&n), kSOk);
  EXPECT_EQ(n, 26);
  EXPECT_EQ(logText(), logRecord("vartok: getAllMediaIDCounts enter", "begin") +
                           logRecord("vartok: _getListNum enter", "begin strType =06") +
                           logRecord("vartok: _getListNum enter", "begin strType =05") +
                           logRecord("vartok: _getListNum leave", "end nCount =1a") +
                           logRecord("vartok: getAllMediaIDCounts leave", "end count = 1a"));
}

TEST_F(MediaIdTest, GetDevicePidDoesNothing) {
  addKey(u"KeyC_03", 0);
  setErrorNo(-77);
  Bstr b = nullptr;
  EXPECT_EQ(control.getDevicePID(&b), kSOk);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(errorNo(), -77);
  EXPECT_EQ(modules.loads(), 0);
  EXPECT_EQ(logText(), "");
}

}  // namespace
}  // namespace vt::test
