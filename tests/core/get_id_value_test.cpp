// GetIDValue: the plainest run of the call path.
#include <cstring>

#include "core/error_no.h"
#include "core/identity.h"
#include "vartok/key_module.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

struct IdModule {
  std::vector<uint8_t> id;
  int queryReturn = 0;
  int secondReturn = 0;
  int reportedSize = -1;  // -1: the true size
  std::string seenMediaId;
  int calls = 0;
  void reset() {
    id = {1, 171, 255};
    queryReturn = secondReturn = 0;
    reportedSize = -1;
    seenMediaId.clear();
    calls = 0;
  }
  int getIdValue(const char* mediaId, unsigned char* out, int* size) {
    ++calls;
    seenMediaId.assign(mediaId, strnlen(mediaId, 128));
    if (!out) {
      *size = static_cast<int>(id.size());
      return queryReturn;
    }
    std::memcpy(out, id.data(), std::min<std::size_t>(id.size(), static_cast<std::size_t>(*size)));
    *size = reportedSize >= 0 ? reportedSize : static_cast<int>(id.size());
    return secondReturn;
  }
};

class GetIDValueTest : public ControlTest {
 public:
  IdModule idModule;

 protected:
  void SetUp() override {
    ControlTest::SetUp();
    idModule.reset();
    addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll")
        .on<fake::GetIDValue>([this](auto... a) { return idModule.getIdValue(a...); });
  }
  HResult call(std::u16string_view type, std::u16string_view mediaId, std::u16string& out) {
    Bstr b = nullptr;
    HResult hr = control.GetIDValue(In(type), In(mediaId), &b);
    out = take(b);
    return hr;
  }
};

TEST_F(GetIDValueTest, ReturnsTheIdAsUpperCaseHexAndClearsErrorNo) {
  setErrorNo(-5);
  std::u16string id;
  EXPECT_EQ(call(u"01", u"SN-1", id), kSOk);
  EXPECT_EQ(id, u"01ABFF");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(idModule.seenMediaId, "SN-1");
  EXPECT_EQ(modules.live(), 0);
  EXPECT_FALSE(takeErrorInfo().has_value());
}

TEST_F(GetIDValueTest, AnEmptyIdGivesTheEmptyString) {
  idModule.id.clear();
  std::u16string id;
  EXPECT_EQ(call(u"01", u"SN-1", id), kSOk);
  EXPECT_EQ(id, u"");
}

struct FailureCase {
  const char* name;
  std::u16string type;
  std::u16string mediaId;
  void (*arrange)(GetIDValueTest&, FakeModule&);
  StatusCode code;
  const char16_t* message;
  int moduleCalls;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GetIDValueFailureTest : public GetIDValueTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GetIDValueFailureTest, PublishesTheCode) {
  const FailureCase& c = GetParam();
  SCOPED_TRACE(c.name);
  if (c.arrange) c.arrange(*this, modules.add(u"c:\\keys\\a.dll"));
  std::u16string id;
  EXPECT_EQ(call(c.type, c.mediaId, id), c.code);
  EXPECT_EQ(id, u"(null)") << "the out value stays unset";
  EXPECT_EQ(idModule.calls, c.moduleCalls);
  const auto info = expectPublished(c.code, c.message);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->guid, Guid{}) << "GUID_NULL, not the interface's IID";
}

const FailureCase kFailures[] = {
    {"type code matches on two characters only", u"0", u"SN", nullptr, -10002, u"Other error.", 0},
    {"empty module path", u"03", u"SN",
     [](GetIDValueTest& t, FakeModule&) { t.addKeyType(u"KeyC_03", {}); }, -10000,
     u"The system cannot find the file specified.", 0},
    {"size query fails: no second call", u"01", u"SN",
     [](GetIDValueTest& t, FakeModule&) { t.idModule.queryReturn = -200; }, -200, u"The Pin verifed error.", 1},
    {"second call fails", u"01", u"SN", [](GetIDValueTest& t, FakeModule&) { t.idModule.secondReturn = -102; },
     -102, u"There is not any UsbKey.", 2},
    {"module code missing from the table", u"01", u"SN",
     [](GetIDValueTest& t, FakeModule&) { t.idModule.secondReturn = -1104; }, -1104, u"Other error.", 2},
    {"second call claims more bytes than it was given", u"01", u"SN",
     [](GetIDValueTest& t, FakeModule&) { t.idModule.reportedSize = 4; }, -10004, u"Other error.", 2},
    {"media ID of 128 bytes does not fit the 128-byte buffer", u"01", std::u16string(128, u'x'), nullptr, -10003,
     u"The parameter is error.", 0},
};

INSTANTIATE_TEST_SUITE_P(CallPath, GetIDValueFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

TEST_F(GetIDValueTest, AMediaIdOf127BytesFits) {
  std::u16string id;
  EXPECT_EQ(call(u"01", std::u16string(127, u'x'), id), kSOk);
  EXPECT_EQ(idModule.seenMediaId, std::string(127, 'x'));
}

TEST_F(GetIDValueTest, APositiveModuleCodeIsReturnedAndStored) {
  idModule.queryReturn = 7;
  std::u16string id;
  EXPECT_EQ(call(u"01", u"SN", id), 7);
  EXPECT_EQ(errorNo(), 7);
  EXPECT_EQ(id, u"(null)");
}

TEST_F(GetIDValueTest, TheErrorSourceIsTheVersionedProgIdWhenRegistered) {
  // ProgIDFromCLSID reads this process's class registration. The in-memory
  // registry gets one here; a real registry is left as registration made it.
  std::optional<std::u16string> registered = progIdFromClsid(kClsidVartok);
  auto* memory = dynamic_cast<MemoryRegistry*>(&systemRegistry());
  if (!registered && !memory) GTEST_SKIP() << "the control is not registered in this registry";
  if (!registered)
    writeString(*memory, Hive::ClassesRoot, u"CLSID\\{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}\\ProgID", u"",
                u"Vartok.Vartok.1");
  std::u16string id;
  call(u"09", u"SN", id);
  auto info = takeErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->source, u"Vartok.Vartok.1");
  if (!registered) memory->deleteTree(Hive::ClassesRoot, u"CLSID\\{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}");
}

TEST_F(GetIDValueTest, ErrorNoIsSharedByEveryObject) {
  Control other(env);
  std::u16string id;
  call(u"09", u"SN", id);
  int32_t seen = 0;
  EXPECT_EQ(other.get_errorNo(&seen), kSOk);
  EXPECT_EQ(seen, -10002);
  EXPECT_EQ(errorNo(), -10002) << "reading errorNo does not change it";
}

}  // namespace
}  // namespace vt::test
