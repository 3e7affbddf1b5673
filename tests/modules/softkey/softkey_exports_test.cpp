// Each export's buffer rules and bad input, through the module file.
#include <cstring>
#include <functional>

#include "module_fixture.h"
#include "softkey_status.h"

namespace softkey::test {
namespace {

class ExportsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(store.plug("SK-A", "Test CSP"), code::kOk);
    ASSERT_EQ(store.plug("SK-B", kDefaultCspName), code::kOk);
  }
};

// The text exports, each as a call on (out, size) and the text it answers.
TEST_F(ExportsTest, TextExportsAnswerSizeQueriesAndKeepToTheBufferOffered) {
  auto getMediaID = fn<VtGetMediaIDFn>("GetMediaID");
  auto cspName = fn<VtCSPNameFn>("CSPName");
  auto getAllCertDN = fn<VtGetAllCertDNFn>("getAllCertDN");
  const struct {
    const char* name;
    std::function<int(char*, int*)> call;
    std::string text;
  } cases[] = {
      {"GetMediaID", [&](char* o, int* s) { return getMediaID(o, s); }, "SK-A|SK-B"},
      {"CSPName", [&](char* o, int* s) { return cspName(o, s); }, "Test CSP"},
      {"getAllCertDN (no certificates)", [&](char* o, int* s) { return getAllCertDN("SK-A", o, s); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int need = static_cast<int>(c.text.size()) + 1;
    int size = 0;
    EXPECT_EQ(c.call(nullptr, &size), code::kOk);
    EXPECT_EQ(size, need);

    std::string buffer(need + 4, '#');
    size = need - 1;  // one byte short: nothing written
    EXPECT_EQ(c.call(buffer.data(), &size), code::kBufferTooSmall);
    EXPECT_EQ(size, need);
    EXPECT_EQ(buffer, std::string(need + 4, '#'));

    size = need;  // exactly: the text, its NUL, the count without the NUL
    EXPECT_EQ(c.call(buffer.data(), &size), code::kOk);
    EXPECT_EQ(size, need - 1);
    EXPECT_EQ(std::string(buffer.c_str()), c.text);
    EXPECT_EQ(buffer.substr(need), "####");

    EXPECT_EQ(c.call(buffer.data(), nullptr), code::kBadArgument);
    size = -1;
    EXPECT_EQ(c.call(buffer.data(), &size), code::kBadArgument);
  }
}

// The control offers GetMediaID 2,600 bytes with the size 2,600, and CSPName
// 260 bytes with 259; after -1101 it retries with (size + 1) bytes.
TEST_F(ExportsTest, TheControlsRetryAfterMinus1101Succeeds) {
  for (int i = 0; i < 400; ++i) {  // 400 IDs of 6 characters and "|": 2,799 bytes
    char id[8];
    std::snprintf(id, sizeof id, "K%05d", i);
    ASSERT_EQ(store.plug(id, kDefaultCspName), code::kOk);
  }
  auto getMediaID = fn<VtGetMediaIDFn>("GetMediaID");
  std::vector<char> buffer(2600, 0);
  int size = 2600;
  ASSERT_EQ(getMediaID(buffer.data(), &size), code::kBufferTooSmall);
  ASSERT_GT(size, 2600);
  buffer.assign(static_cast<std::size_t>(size) + 1, 0);
  ASSERT_EQ(getMediaID(buffer.data(), &size), code::kOk);
  EXPECT_EQ(std::strlen(buffer.data()), static_cast<std::size_t>(size));
  EXPECT_EQ(std::string(buffer.data()).substr(0, 13), "K00000|K00001");
  EXPECT_EQ(fn<VtGetListNumFn>("GetListNum")(), 402);
}

TEST_F(ExportsTest, ChecksAnswerYesAndStayInTheirBuffer) {
  for (const char* name : {"CheckDriver", "CheckCSP", "CheckDevice"}) {
    SCOPED_TRACE(name);
    std::vector<char> buffer(1024, 0);
    EXPECT_NE(fn<VtCheckFn>(name)(buffer.data()), 0);
    EXPECT_LT(std::strlen(buffer.data()), 1024u);
    EXPECT_NE(fn<VtCheckFn>(name)(nullptr), 0);
  }
}

TEST_F(ExportsTest, GetIDValueIsAStableSizeQueriedValuePerKey) {
  auto getId = fn<VtGetIDValueFn>("GetIDValue");
  int size = 0;
  ASSERT_EQ(getId("SK-A", nullptr, &size), code::kOk);
  ASSERT_EQ(size, 16);
  unsigned char a[16], again[16], b[16];
  ASSERT_EQ(getId("SK-A", a, &size), code::kOk);
  ASSERT_EQ(getId("SK-A", again, &size), code::kOk);
  ASSERT_EQ(getId("SK-B", b, &size), code::kOk);
  EXPECT_EQ(std::memcmp(a, again, 16), 0);
  EXPECT_NE(std::memcmp(a, b, 16), 0);
  size = 15;
  EXPECT_EQ(getId("SK-A", a, &size), code::kBufferTooSmall);
  EXPECT_EQ(size, 16);
}

TEST_F(ExportsTest, BadInputGetsItsCodeAndChangesNothing) {
  const std::string huge(5000, 'A');
  char out[64];
  int size = sizeof out;
  auto getId = fn<VtGetIDValueFn>("GetIDValue");
  auto getAllCertDN = fn<VtGetAllCertDNFn>("getAllCertDN");
  auto initCard = fn<VtInitCardFn>("InitCard");
  auto create = fn<VtCreatePKCS10Fn>("CreatePKCS10");
  auto write = fn<VtWritePKCS7Fn>("WritePKCS7");
  auto del = fn<VtDeleteTempKeyOrCertFn>("deleteTempKeyOrCert");
  auto sign = fn<VtGetPubKeySignValueFn>("GetPubKeySignValue");
  auto deviceSN = fn<VtLookupByDnFn>("GetDeviceSN");
  auto clear = fn<VtClearPinCacheFn>("clearPinCache");
  const unsigned char random[4] = {0, 0, 0, 1};
  const unsigned char info[4] = {0, 1, 0, 0};
  int result = 77;
  const struct {
    const char* name;
    std::function<int()> call;
    int code;
  } cases[] = {
      {"GetIDValue null media ID", [&] { return getId(nullptr, nullptr, &size); }, code::kBadArgument},
      {"GetIDValue unknown key", [&] { return getId("SK-Z", nullptr, &size); }, code::kNoKey},
      {"GetIDValue oversized media ID", [&] { return getId(huge.c_str(), nullptr, &size); }, code::kBadArgument},
      {"GetIDValue media ID naming a path", [&] { return getId("../SK-A", nullptr, &size); }, code::kNoKey},
      {"getAllCertDN unknown key", [&] { return getAllCertDN("SK-Z", out, &size); }, code::kNoKey},
      {"InitCard null PIN", [&] { return initCard("SK-A", nullptr, "123456"); }, code::kBadArgument},
      {"InitCard unknown key", [&] { return initCard("SK-Z", "123456", "123456"); }, code::kNoKey},
      {"CreatePKCS10 negative length", [&] { return create("CN=a", -1, "SK-A", reinterpret_cast<unsigned char*>(out), &size); },
       code::kBadArgument},
      {"CreatePKCS10 null output", [&] { return create("CN=a", 4, "SK-A", nullptr, &size); }, code::kBadArgument},
      {"CreatePKCS10 NUL inside the counted text", [&] { return create("CN=a\0b", 6, "SK-A", reinterpret_cast<unsigned char*>(out), &size); },
       code::kBadArgument},
      {"CreatePKCS10 oversized request", [&] { return create(huge.c_str(), 5000, "SK-A", reinterpret_cast<unsigned char*>(out), &size); },
       code::kBadArgument},
      {"CreatePKCS10 malformed request", [&] { return create("KEY=EC256", 9, "SK-A", reinterpret_cast<unsigned char*>(out), &size); },
       code::kRequest},
      {"WritePKCS7 null text", [&] { return write("SK-A", nullptr, 10); }, code::kBadArgument},
      {"WritePKCS7 not base64", [&] { return write("SK-A", "**", 2); }, code::kCertParse},
      {"WritePKCS7 empty", [&] { return write("SK-A", "", 0); }, code::kCertParse},
      {"deleteTempKeyOrCert null result", [&] { return del("CN=a", 4, "SK-A", nullptr); }, code::kBadArgument},
      {"deleteTempKeyOrCert nothing by that DN", [&] { return del("CN=a", 4, "SK-A", &result); }, code::kNotFound},
      {"GetPubKeySignValue null random", [&] { return sign(nullptr, "SK-A", info, 4, nullptr, &size); }, code::kBadArgument},
      {"GetPubKeySignValue info out of shape", [&] { return sign(random, "SK-A", info, 4, nullptr, &size); }, code::kBadArgument},
      {"GetPubKeySignValue oversized info", [&] { return sign(random, "SK-A", info, 100000, nullptr, &size); }, code::kBadArgument},
      {"GetDeviceSN null DN", [&] { return deviceSN(nullptr, out, &size); }, code::kBadArgument},
      {"GetDeviceSN unknown DN", [&] { return deviceSN("CN=nobody", out, &size); }, code::kNotFound},
      {"clearPinCache null serial", [&] { return clear(nullptr); }, code::kBadArgument},
      {"clearPinCache nothing cached", [&] { return clear("SK-Z"); }, code::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size = sizeof out;
    EXPECT_EQ(c.call(), c.code);
  }
  EXPECT_EQ(result, 77);
  EXPECT_EQ(store.plugged(), (std::vector<std::string>{"SK-A", "SK-B"}));
  EXPECT_FALSE(std::filesystem::exists(root / "SK-Z"));
}

}  // namespace
}  // namespace softkey::test
