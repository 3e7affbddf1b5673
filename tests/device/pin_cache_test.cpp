// Clearing the PIN caches of all key types and of one key.
#include "core/error_no.h"
#include "device_fixture.h"
#include "platform/error_info.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

class ClearAllTest : public DeviceTest {};

TEST_F(ClearAllTest, VisitsEveryTypeInReverseAndSurvivesFailures) {
  const struct {
    const char* name;
    std::vector<int> codes;  // per type, in listing order
    StatusCode result;
  } cases[] = {
      {"all succeed", {0, 0, 0}, 0},
      {"the first visited fails", {0, 0, -200}, -200},
      {"several fail: the failing type listed first wins", {-101, -102, -221}, -101},
      {"one in the middle fails", {0, -105, 0}, -105},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modules.resetKeyModules();
    registry.clear();
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      addKey(u"Key" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"_0" +
                 std::u16string(1, static_cast<char16_t>(u'1' + i)),
             static_cast<int>(i));
      const int code = c.codes[i];
      key(i).on<fake::clearAllPinCache>([code] { return code; });
    }
    setErrorNo(-55);
    int32_t ret = -1;
    EXPECT_EQ(control.clearAllPinCache(&ret), kSOk);
    EXPECT_EQ(ret, c.result);
    EXPECT_EQ(errorNo(), c.result);
    EXPECT_EQ(journal(), (std::vector<std::string>{"k2 clearAllPinCache", "k1 clearAllPinCache", "k0 clearAllPinCache"}));
    EXPECT_EQ(modules.live(), 0);
    EXPECT_FALSE(takeErrorInfo().has_value());
  }
}

TEST_F(ClearAllTest, CallPathFailuresCountAsFailingVisitsAndAreLogged) {
  addKey(u"KeyA_01", 0);
  addKeyType(u"KeyB_02", {u"c:\\keys\\none.dll"});
  addKey(u"KeyC_03", 1).remove("clearAllPinCache");
  int32_t ret = 0;
  EXPECT_EQ(control.clearAllPinCache(&ret), kSOk);
  EXPECT_EQ(ret, -10000) << "02's failure is visited after 03's";
  EXPECT_EQ(errorNo(), -10000);
  EXPECT_EQ(journal(), std::vector<std::string>{"k0 clearAllPinCache"});
  EXPECT_EQ(logText(), logRecord("vartok: clearAllPinCache enter", "begin") +
                           logRecord("vartok: _clearAllPinCache enter", "begin strType =03") +
                           logRecord("vartok: _clearAllPinCache enter", "begin strType =02") +
                           logRecord("vartok: _clearAllPinCache enter", "begin strType =01") +
                           logRecord("vartok: clearAllPinCache leave", "end errCode =-10000"));
}

TEST_F(ClearAllTest, NoTypeConfigured) {
  setErrorNo(-55);
  int32_t ret = -1;
  EXPECT_EQ(control.clearAllPinCache(&ret), kSOk);
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(logText(), logRecord("vartok: clearAllPinCache enter", "begin") +
                           logRecord("vartok: clearAllPinCache leave", "end errCode =0"));
}

class ClearOneTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    addKey(u"KeyC_03", 0);
  }
};

TEST_F(ClearOneTest, ClearsTheKeysCacheAndLogs) {
  setErrorNo(-55);
  int32_t ret = -1;
  EXPECT_EQ(control.clearPinCache(In(u"03"), In(u"SN-7"), &ret), kSOk);
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(journal(), std::vector<std::string>{"k0 clearPinCache SN-7"});
  EXPECT_FALSE(takeErrorInfo().has_value());
  EXPECT_EQ(logText(), logRecord("vartok: clearPinCache enter", "begin") +
                           logRecord("vartok: clearPinCach leave", "end ErrCode =0"));
}

struct ClearOneFailure {
  const char* name;
  std::u16string type;
  std::u16string serial;
  void (*arrange)(ClearOneTest&);
  StatusCode code;
  const char16_t* message;
  bool called;
};
void PrintTo(const ClearOneFailure& c, std::ostream* os) { *os << c.name; }  // not its bytes

class ClearOneFailureTest : public ClearOneTest, public ::testing::WithParamInterface<ClearOneFailure> {};

TEST_P(ClearOneFailureTest, PublishesTheCode) {
  const ClearOneFailure& c = GetParam();
  if (c.arrange) c.arrange(*this);
  int32_t ret = -1;
  EXPECT_EQ(control.clearPinCache(In(c.type), In(c.serial), &ret), c.code);
  EXPECT_EQ(ret, c.code);
  expectPublished(c.code, c.message);
  EXPECT_EQ(journal().size(), c.called ? 1u : 0u);
  EXPECT_EQ(logText(), logRecord("vartok: clearPinCache enter", "begin") +
                           logRecord("vartok: clearPinCach leave", "end errCode =" + std::to_string(c.code)));
}

const ClearOneFailure kClearOneFailures[] = {
    {"module_code", u"03", u"SN",
     [](ClearOneTest& t) { t.key(0).on<fake::clearPinCache>([](const char*) { return -221; }); },
     -221, u"The UsbKey is locked.", true},
    {"serial_of_128_bytes_is_refused_before_the_call", u"03", std::u16string(128, u's'), nullptr, -10003,
     u"The parameter is error.", false},
};

INSTANTIATE_TEST_SUITE_P(Failures, ClearOneFailureTest, ::testing::ValuesIn(kClearOneFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClearOneTest, ASerialOf127BytesFits) {
  int32_t ret = -1;
  EXPECT_EQ(control.clearPinCache(In(u"03"), In(std::u16string(127, u's')), &ret), kSOk);
  EXPECT_EQ(journal(), std::vector<std::string>{"k0 clearPinCache " + std::string(127, 's')});
}

TEST_F(ClearOneTest, APositiveModuleCodeIsReturnedAsItIs) {
  key(0).on<fake::clearPinCache>([](const char*) { return 5; });
  int32_t ret = -1;
  EXPECT_EQ(control.clearPinCache(In(u"03"), In(u"SN"), &ret), 5);
  EXPECT_EQ(ret, 5);
  EXPECT_EQ(errorNo(), 5);
}

}  // namespace
}  // namespace vt::test
