// WritePKCS7: the user certificates of one to three PKCS#7 texts, re-encoded
// and joined, reach the module; nothing else does.
#include "core/error_no.h"
#include "vartok/key_module.h"
#include "crypto_fixtures.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

struct P7Module {
  int ret = 0;
  int calls = 0;
  std::string seenSerial, seenCerts;
  int seenLength = -1;
  int seenTerminator = -1;
  void reset() {
    ret = 0;
    calls = 0;
    seenSerial.clear();
    seenCerts.clear();
    seenLength = seenTerminator = -1;
  }
  int write(const char* serial, const char* certs, int length) {
    ++calls;
    seenSerial = serial;
    seenCerts.assign(certs, static_cast<std::size_t>(length));
    seenLength = length;
    seenTerminator = certs[length];
    return ret;
  }
};

struct Fixtures {
  Chain chain = makeChain("Customer One");
  Chain other = makeChain("Customer Two");
  X509Ptr otherRoot = makeCertificate("Other Root", rsaKey(2048), "Other Root", rsaKey(2048), 4);
  X509Ptr large = makeLargeUserCertificate(6000);
  std::string userText(X509* c) const { return base64Wrapped(certificateDer(c), 64, "\n"); }
  std::string signedText(std::vector<X509*> certs) const { return base64Line(pkcs7Der(NID_pkcs7_signed, certs)); }
};

const Fixtures& fixtures() {
  static Fixtures f;
  return f;
}

class WritePKCS7Test : public ControlTest {
 public:
  P7Module p7Module;

 protected:
  void SetUp() override {
    ControlTest::SetUp();
    p7Module.reset();
    addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll")
        .on<fake::WritePKCS7>([this](auto... a) { return p7Module.write(a...); });
  }
  HResult call(const std::string& pkcs7, std::u16string_view type, std::u16string_view serial, int32_t& result) {
    result = 12345;
    return control.WritePKCS7(In(widen(pkcs7)), In(type), In(serial), &result);
  }
};

TEST_F(WritePKCS7Test, TheUserCertificatesReachTheModuleAlone) {
  const Fixtures& f = fixtures();
  X509* root = f.chain.root.get();
  X509* user = f.chain.user.get();
  X509* user2 = f.other.user.get();
  const std::string u1 = f.userText(user), u2 = f.userText(user2);
  const Bytes p7 = pkcs7Der(NID_pkcs7_signed, {root, user});
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"user then root", f.signedText({user, root}), u1},
      {"root then user", f.signedText({root, user}), u1},
      {"wrapped in lines of 64", base64Wrapped(p7, 64, "\n"), u1},
      {"wrapped with CR LF", base64Wrapped(p7, 64, "\r\n"), u1},
      {"signed and enveloped", base64Line(pkcs7Der(NID_pkcs7_signedAndEnveloped, {root, user})), u1},
      {"a bare certificate", base64Line(certificateDer(user)), u1},
      {"two texts: LF right before ||", f.signedText({root, user}) + "||" + f.signedText({user2, root}),
       u1 + "||" + u2},
      {"three texts", f.signedText({root, user}) + "||" + base64Wrapped(p7, 64, "\n") + "||" +
                          f.signedText({user2}),
       u1 + "||" + u1 + "||" + u2},
      {"larger than the input plus 100 bytes", base64Line(certificateDer(f.large.get())),
       f.userText(f.large.get())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p7Module.reset();
    setErrorNo(-9);
    int32_t result = 0;
    ASSERT_EQ(call(c.in, u"01", u"SN-42", result), kSOk);
    EXPECT_EQ(result, 0) << "longResult carries the status";
    EXPECT_EQ(errorNo(), 0);
    EXPECT_EQ(p7Module.calls, 1);
    EXPECT_EQ(p7Module.seenSerial, "SN-42");
    EXPECT_EQ(p7Module.seenCerts, c.out);
    EXPECT_EQ(p7Module.seenLength, static_cast<int>(c.out.size()));
    EXPECT_EQ(p7Module.seenTerminator, 0) << "a NUL behind the counted length";
    EXPECT_EQ(modules.live(), 0);
  }
  EXPECT_GT(f.userText(f.large.get()).size(), base64Line(certificateDer(f.large.get())).size() + 100);
  EXPECT_EQ(logText(), "") << "this member writes no log records";
}

struct FailureCase {
  const char* name;
  std::string (*input)();
  std::u16string type;
  void (*arrange)(WritePKCS7Test&, FakeModule&);
  StatusCode code;
  const char16_t* message;
  int calls;
};
// Printed by name: gtest would otherwise dump the struct's padding bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string goodInput() { return fixtures().signedText({fixtures().chain.root.get(), fixtures().chain.user.get()}); }

class WritePKCS7FailureTest : public WritePKCS7Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WritePKCS7FailureTest, PublishesTheCode) {
  const FailureCase& c = GetParam();
  if (c.arrange) c.arrange(*this, modules.add(u"c:\\keys\\a.dll"));
  int32_t result = 0;
  EXPECT_EQ(call(c.input(), c.type, u"SN", result), c.code);
  EXPECT_EQ(result, c.code) << "longResult carries the status";
  EXPECT_EQ(p7Module.calls, c.calls);
  expectPublished(c.code, c.message);
}

const FailureCase kFailures[] = {
    {"enveloped_data", [] { return base64Line(envelopedDer(fixtures().chain.root.get())); }, u"01", nullptr, -10003,
     u"The parameter is error.", 0},
    {"all_self_issued",
     [] { return fixtures().signedText({fixtures().chain.root.get(), fixtures().otherRoot.get()}); }, u"01",
     nullptr, -10003, u"The parameter is error.", 0},
    {"leading_separator", [] { return "||" + goodInput(); }, u"01", nullptr, -10003, u"The parameter is error.", 0},
    {"second_text_bad", [] { return goodInput() + "||AAAA"; }, u"01", nullptr, -10003, u"The parameter is error.",
     0},
    {"trailing_separator", [] { return goodInput() + "||"; }, u"01", nullptr, -10003, u"The parameter is error.", 0},
    {"pem_headers", [] { return pem("PKCS7", pkcs7Der(NID_pkcs7_signed, {fixtures().chain.user.get()})); }, u"01",
     nullptr, -10003, u"The parameter is error.", 0},
    {"empty_text", [] { return std::string(); }, u"01", nullptr, -10003, u"The parameter is error.", 0},
    {"module_write_error", goodInput, u"01", [](WritePKCS7Test& t, FakeModule&) { t.p7Module.ret = -408; }, -408,
     u"The error occurred when writing certificate to usbkey.", 1},
    {"module_again_error", goodInput, u"01", [](WritePKCS7Test& t, FakeModule&) { t.p7Module.ret = -353; }, -353,
     u"Do not write cert again.", 1},
    {"module_code_not_in_table", goodInput, u"01", [](WritePKCS7Test& t, FakeModule&) { t.p7Module.ret = -1104; },
     -1104, u"Other error.", 1},
    {"module_returns_minus_10002", goodInput, u"01",
     [](WritePKCS7Test& t, FakeModule&) { t.p7Module.ret = -10002; }, -10002, u"Other error.", 1},
};

INSTANTIATE_TEST_SUITE_P(CallPath, WritePKCS7FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WritePKCS7Test, APositiveModuleCodeIsReturnedInLongResultToo) {
  int32_t result = 0;
  p7Module.ret = 2;
  EXPECT_EQ(call(goodInput(), u"01", u"SN", result), 2);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(errorNo(), 2);
}

}  // namespace
}  // namespace vt::test
