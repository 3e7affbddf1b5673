// Initialising keys with a PIN: the list split, the stop at the first
// failure, and a PIN that reaches the module and nothing else.
#include "core/error_no.h"
#include "device_fixture.h"
#include "platform/error_info.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

constexpr char16_t kPin[] = u"Pin#4711";
constexpr char kPin8[] = "Pin#4711";

class CardInitTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    addKey(u"KeyC_03", 0);
  }
  std::vector<std::string> initCalls() const {
    std::vector<std::string> calls;
    for (const std::string& line : journal())
      if (line.rfind("k0 InitCard ", 0) == 0) calls.push_back(line.substr(12));
    return calls;
  }
  void expectNoPinInTheLog() {
    const std::string log = logText();
    EXPECT_EQ(log.find(kPin8), std::string::npos) << log;
  }
};

struct SplitCase {
  const char* name;
  std::string list;
  std::vector<std::string> initialised;  // media IDs handed to InitCard, in order
};

const SplitCase kSplits[] = {
    {"three_keys", "A|B|C", {"A", "B", "C"}},
    {"a_trailing_bar_makes_no_empty_id", "A|", {"A"}},
    {"a_leading_bar_is_passed_whole", "|A", {"|A"}},
    {"a_remainder_starting_with_a_bar_is_passed_whole", "A||B", {"A", "|B"}},
    {"one_key", "SN-9", {"SN-9"}},
    {"no_key", "", {}},
};

TEST_F(CardInitTest, SplitsTheMediaIdListAndInitialisesEachKey) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.name);
    modules.clearJournal();
    key(0).on<fake::GetMediaID>(answerText(c.list));
    setErrorNo(-55);
    EXPECT_EQ(control.initCard(In(kPin), In(u"03")), kSOk);
    EXPECT_EQ(errorNo(), 0);
    std::vector<std::string> expected;
    for (const std::string& id : c.initialised) expected.push_back(id + " " + kPin8 + " " + kPin8);
    EXPECT_EQ(initCalls(), expected);
    EXPECT_EQ(modules.live(), 0);
  }
  // Each key loads the module once more, beside the load for the list.
  EXPECT_FALSE(takeErrorInfo().has_value());
  expectNoPinInTheLog();
}

TEST_F(CardInitTest, StopsAtTheFirstFailingKey) {
  key(0).on<fake::GetMediaID>(answerText("A|B|C"));
  key(0).on<fake::InitCard>([](const char* id, const char*, const char*) { return std::string(id) == "B" ? -221 : 0; });
  EXPECT_EQ(control.initCard(In(kPin), In(u"03")), kSOk);
  EXPECT_EQ(errorNo(), -221);
  EXPECT_EQ(initCalls(), (std::vector<std::string>{"A Pin#4711 Pin#4711", "B Pin#4711 Pin#4711"}));
  EXPECT_EQ(modules.loads(), 3) << "once for the list, once per key tried";
  EXPECT_EQ(modules.live(), 0);
}

TEST_F(CardInitTest, ALastKeyThatFailsGivesItsCode) {
  key(0).on<fake::GetMediaID>(answerText("A|B"));
  key(0).on<fake::InitCard>([](const char* id, const char*, const char*) { return std::string(id) == "B" ? -200 : 0; });
  EXPECT_EQ(control.initCard(In(kPin), In(u"03")), kSOk);
  EXPECT_EQ(errorNo(), -200);
}

TEST_F(CardInitTest, ListFailuresAndCallPathFailuresGoToErrorNo) {
  addKeyType(u"KeyD_04", {u"c:\\keys\\none.dll"});
  addKey(u"KeyE_05", 1).remove("InitCard");
  key(1).on<fake::GetMediaID>(answerText("A"));
  addKey(u"KeyF_06", 2).remove("GetMediaID");
  const struct {
    const char* name;
    std::u16string type;
    StatusCode code;
  } cases[] = {{"type not configured", u"09", -10002},
               {"module not loadable", u"04", -10000},
               {"InitCard missing", u"05", -10001},
               {"GetMediaID missing", u"06", -10001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setErrorNo(-55);
    EXPECT_EQ(control.initCard(In(kPin), In(c.type)), kSOk);
    EXPECT_EQ(errorNo(), c.code);
  }
  key(0).on<fake::GetMediaID>([](char*, int*) { return -102; });
  EXPECT_EQ(control.initCard(In(kPin), In(u"03")), kSOk);
  EXPECT_EQ(errorNo(), -102);
  for (const std::string& line : journal()) EXPECT_EQ(line.find("InitCard"), std::string::npos) << line;
  EXPECT_EQ(modules.live(), 0);
}

TEST_F(CardInitTest, LogsOnlyTheListStepWithoutThePin) {
  key(0).on<fake::GetMediaID>(answerText("A|B"));
  control.initCard(In(kPin), In(u"03"));
  EXPECT_EQ(logText(), logRecord("vartok: _getShellNum enter", "begin strType =03") +
                           logRecord("vartok: _getShellNum leave", "end psMediaID =A|B"));
}

TEST_F(CardInitTest, WithMediaIdInitialisesThatKey) {
  const struct {
    const char* name;
    std::u16string mediaId;
    std::u16string pin;
    std::string call;
  } cases[] = {{"plain", u"SN-1", kPin, "SN-1 Pin#4711 Pin#4711"},
               {"empty media ID", u"", kPin, " Pin#4711 Pin#4711"},
               {"media ID and PIN up to their first NUL", std::u16string(u"SN\0X", 4), std::u16string(u"12\0" "34", 5),
                "SN 12 12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modules.clearJournal();
    setErrorNo(-55);
    EXPECT_EQ(control.initCardWithMediaID(In(c.pin), In(c.mediaId), In(u"03")), kSOk);
    EXPECT_EQ(errorNo(), 0);
    EXPECT_EQ(initCalls(), std::vector<std::string>{c.call});
  }
  key(0).on<fake::InitCard>([](const char*, const char*, const char*) { return -200; });
  EXPECT_EQ(control.initCardWithMediaID(In(kPin), In(u"SN-1"), In(u"03")), kSOk);
  EXPECT_EQ(errorNo(), -200);
  EXPECT_EQ(control.initCardWithMediaID(In(kPin), In(u"SN-1"), In(u"09")), kSOk);
  EXPECT_EQ(errorNo(), -10002);
  EXPECT_FALSE(takeErrorInfo().has_value());
  EXPECT_EQ(logText(), "") << "no record at all";
  EXPECT_EQ(modules.live(), 0);
}

}  // namespace
}  // namespace vt::test
