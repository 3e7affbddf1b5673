// The PKCS#11 key over fakep11: what real token software cannot be made to
// do (locked PINs, a token pulled between calls, a PIN pad, keys that want a
// login per signature, sizes and texts that cannot be right), and a whole
// enrolment on a token that offers only the raw RSA and ECDSA mechanisms.
#include <openssl/x509.h>

#include <cstring>
#include <functional>

#include "module_fixture.h"
#include "p11key_status.h"
#include "test_ca.h"

namespace p11key::test {
namespace {

constexpr const char* kSerial = "FAKE0001";

TEST_F(FakeTokenTest, MediaIdsAreTheSerialNumbersWithoutPadding) {
  const struct {
    const char* what;
    const char* cfg;
    const char* ids;
  } cases[] = {
      {"blank padded", "", "FAKE0001"},
      {"NUL padded", "pad=0\n", "FAKE0001"},
      {"a serial filling its field, every field unterminated", "serial=ABCDEFGHIJKLMNOP\nfill=1\n",
       "ABCDEFGHIJKLMNOP"},
      {"a serial longer than its field", "serial=ABCDEFGHIJKLMNOPQRST\n", "ABCDEFGHIJKLMNOP"},
      {"a serial a list cannot carry", "serial=A|B\n", ""},
      {"no token", "present=0\n", ""},
  };
  for (const auto& c : cases) {
    settings(c.cfg);
    std::string ids = "unset";
    EXPECT_EQ(mediaIds(ids), code::kOk) << c.what;
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(fn<VtGetListNumFn>("GetListNum")(), *c.ids ? 1 : 0) << c.what;
  }
}

TEST_F(FakeTokenTest, ChecksFollowTheLibraryAndTheToken) {
  EXPECT_EQ(check("CheckDriver"), 1);
  EXPECT_EQ(check("CheckCSP"), 1);
  EXPECT_EQ(check("CheckDevice"), 1);
  settings("present=0\n");
  EXPECT_EQ(check("CheckDriver"), 1);
  EXPECT_EQ(check("CheckCSP"), 1);
  EXPECT_EQ(check("CheckDevice"), 0);
  settings("initialize=5\n");  // CKR_GENERAL_ERROR: it loads, but does not initialise
  EXPECT_EQ(check("CheckDriver"), 1);
  EXPECT_EQ(check("CheckCSP"), 0);
  EXPECT_EQ(check("CheckDevice"), 0);
  std::string ids;
  EXPECT_EQ(mediaIds(ids), code::kNoLibrary);
  settings("");
  for (const std::string& library : {std::string(), std::string("fakep11") + VT_MODULE_SUFFIX,
                                     (dir.path() / "missing.so").string()}) {
    setLibrary(dir.path(), library);
    EXPECT_EQ(check("CheckDriver"), 0) << '"' << library << '"';
    EXPECT_EQ(check("CheckCSP"), 0) << '"' << library << '"';
    std::string ids;
    EXPECT_EQ(mediaIds(ids), code::kNoLibrary) << '"' << library << '"';
  }
}

TEST_F(FakeTokenTest, SizesLargerThanGivenAreRefusedNotRead) {
  setEnv("VARTOK_P11_PIN", "1234");
  std::string ids, dns, request;
  settings("oversize=slots\n");
  EXPECT_EQ(mediaIds(ids), code::kNonsense);
  settings("oversize=sign\n");  // the library keeps that signature open
  EXPECT_EQ(createPkcs10(kSerial, "CN=Sign", request), code::kNonsense);
  settings("oversize=signed\n");  // the size asked is right, the signature's is not (a new one starts)
  EXPECT_EQ(createPkcs10(kSerial, "CN=Signed", request), code::kNonsense);
  settings("");
  ASSERT_EQ(createPkcs10(kSerial, "CN=Kept", request), code::kOk);
  settings("oversize=find\n");
  EXPECT_EQ(certDns(kSerial, dns), code::kNonsense);
  settings("oversize=attribute\n");
  EXPECT_EQ(certDns(kSerial, dns), code::kNonsense);
  settings("");
  EXPECT_EQ(certDns(kSerial, dns), code::kOk);
}

// A request that fails once its key pair is made (no room for its text, a
// signature the key refuses) leaves no key pair behind on the token.
TEST_F(FakeTokenTest, AFailedRequestLeavesNoKeyPair) {
  setEnv("VARTOK_P11_PIN", "1234");
  const struct {
    const char* what;
    const char* cfg;
    const char* cn;
    int room;
    int code;
  } cases[] = {
      {"no room for the request", "", "Short", 100, code::kBufferTooSmall},
      {"a signature size past any key's", "oversize=sign\n", "Sign", 4096, code::kNonsense},
      {"a signature longer than the room given", "oversize=signed\n", "Signed", 4096, code::kNonsense},
      {"room for it (the key pair stays)", "", "Room", 4096, code::kOk},
  };
  for (const auto& c : cases) {
    settings(c.cfg);
    const std::string request = std::string("CN=") + c.cn + ";KEY=EC256", dn = std::string("/CN=") + c.cn;
    std::vector<unsigned char> out(4096);
    int size = c.room;
    EXPECT_EQ(fn<VtCreatePKCS10Fn>("CreatePKCS10")(request.data(), static_cast<int>(request.size()), kSerial,
                                                    out.data(), &size),
              c.code)
        << c.what;
    if (c.code == code::kBufferTooSmall) {
      EXPECT_GT(size, c.room) << c.what;  // the room it would need
    }
    settings("");
    int removed = 0;
    EXPECT_EQ(fn<VtDeleteTempKeyOrCertFn>("deleteTempKeyOrCert")(dn.data(), static_cast<int>(dn.size()), kSerial,
                                                                  &removed),
              c.code == code::kOk ? code::kOk : code::kNotFound)
        << c.what;
    if (c.code == code::kOk) {
      EXPECT_EQ(removed, 1) << c.what;
    }
  }
}

// Signature values over the control's public-key info: one record per key,
// each verifying with the key's request. (fakep11 keeps its objects only
// while the login keeps it initialised.)
TEST_F(FakeTokenTest, SignatureValuesPerKeyOnTheToken) {
  setEnv("VARTOK_P11_PIN", "1234");
  std::string rsa, ec, gone;
  ASSERT_EQ(createPkcs10(kSerial, "CN=Sign RSA", rsa), code::kOk);
  ASSERT_EQ(createPkcs10(kSerial, "CN=Sign EC;KEY=EC256", ec), code::kOk);
  ASSERT_EQ(createPkcs10(kSerial, "CN=Sign gone;KEY=EC256", gone), code::kOk);
  int removed = 0;
  ASSERT_EQ(fn<VtDeleteTempKeyOrCertFn>("deleteTempKeyOrCert")("CN=Sign gone", 12, kSerial, &removed), code::kOk);
  const struct {
    const char* what;
    std::vector<std::string> requests;
    int code;
  } cases[] = {
      {"an RSA key", {rsa}, code::kOk},
      {"an EC key", {ec}, code::kOk},
      {"RSA, then EC", {rsa, ec}, code::kOk},
      {"EC, then RSA", {ec, rsa}, code::kUnsupported},
      {"a key no longer on the token", {rsa, gone}, code::kNotFound},
  };
  const uint8_t random[4] = {9, 8, 7, 6};
  auto sign = fn<VtGetPubKeySignValueFn>("GetPubKeySignValue");
  for (const auto& c : cases) {
    const softkey::Bytes info = softkey::test::keyInfoFor(c.requests);
    int size = 0;
    EXPECT_EQ(sign(random, kSerial, info.data(), static_cast<int>(info.size()), nullptr, &size), c.code) << c.what;
    if (c.code != code::kOk) continue;
    std::vector<unsigned char> value(static_cast<std::size_t>(size));
    ASSERT_EQ(sign(random, kSerial, info.data(), static_cast<int>(info.size()), value.data(), &size), code::kOk)
        << c.what;
    softkey::Bytes message(random, random + 4);
    message.insert(message.end(), info.begin(), info.end());
    std::size_t at = 0;
    for (const std::string& request : c.requests) {
      ASSERT_LE(at + 2, value.size()) << c.what;
      const std::size_t n = 2 + (static_cast<std::size_t>(value[at]) << 8 | value[at + 1]);
      ASSERT_LE(at + n, value.size()) << c.what;
      vt::X509ReqPtr req = softkey::test::readRequest(request);
      EXPECT_TRUE(softkey::test::verifyRecord(X509_REQ_get0_pubkey(req.get()), message, value.data() + at, n))
          << c.what << ": the record of " << request.substr(0, 40);
      at += n;
      if (at < value.size()) {
        EXPECT_EQ(std::string(value.begin() + at, value.begin() + at + 2), "||") << c.what;
        at += 2;
      }
    }
    EXPECT_EQ(at, value.size()) << c.what;
  }
}

TEST_F(FakeTokenTest, PinAnswers) {
  const struct {
    const char* what;
    const char* cfg;
    const char* pin;  // null: no setting (the prompt is not there either)
    int code;
    const char* login;  // what the token saw, or null for no login at all
  } cases[] = {
      {"right PIN", "", "1234", code::kOk, "C_Login user pin=given"},
      {"wrong PIN", "", "9999", code::kPin, "C_Login user pin=given"},
      {"locked at login", "locked=1\n", "1234", code::kLocked, "C_Login user pin=given"},
      {"locked, as the token says", "locked=1\nlockflag=1\n", "1234", code::kLocked, nullptr},
      {"PIN pad: no PIN from us", "pinpad=1\n", nullptr, code::kOk, "C_Login user pin=null"},
      {"PIN pad, a PIN setting unused", "pinpad=1\n", "1234", code::kOk, "C_Login user pin=null"},
  };
  for (const auto& c : cases) {
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    std::filesystem::remove(library.string() + ".calls");
    settings(c.cfg);
    setEnv("VARTOK_P11_PIN", c.pin);
    std::string request;
    EXPECT_EQ(createPkcs10(kSerial, "CN=Pin;KEY=EC256", request), c.code) << c.what;
    const std::string seen = calls();
    if (c.login) EXPECT_NE(seen.find(c.login), std::string::npos) << c.what << ": " << seen;
    else EXPECT_EQ(seen.find("C_Login"), std::string::npos) << c.what << ": " << seen;
  }
}

// Only a login outlives a call: every other session is closed, and with no
// login left the library is finalised, whichever way the call ended.
TEST_F(FakeTokenTest, OnlyALoginOutlivesACall) {
  std::string out;
  const struct {
    const char* what;
    const char* cfg;
    const char* pin;  // null: the call logs in to nothing
    std::function<int()> call;
    int code;
    bool kept;      // the login stays until its cache is cleared
    bool clearAll;  // cleared by clearAllPinCache, not by its serial
  } cases[] = {
      {"a listing", "", nullptr, [&] { return certDns(kSerial, out); }, code::kOk, false, false},
      {"a wrong PIN", "", "9999", [&] { return createPkcs10(kSerial, "CN=Wrong", out); }, code::kPin, false, false},
      {"a PIN the token locked", "locked=1\n", "1234", [&] { return createPkcs10(kSerial, "CN=Locked", out); },
       code::kLocked, false, false},
      {"a request", "", "1234", [&] { return createPkcs10(kSerial, "CN=Made", out); }, code::kOk, true, false},
      {"a request, every cache cleared", "", "1234", [&] { return createPkcs10(kSerial, "CN=All", out); },
       code::kOk, true, true},
      {"a signature failing after the login", "oversize=signed\n", "1234",
       [&] { return createPkcs10(kSerial, "CN=Failed", out); }, code::kNonsense, true, false},
      // The library would not end it: the session could sign no more.
      {"a signature the library leaves open", "oversize=sign\n", "1234",
       [&] { return createPkcs10(kSerial, "CN=Open", out); }, code::kNonsense, false, false},
  };
  for (const auto& c : cases) {
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    std::filesystem::remove(library.string() + ".calls");
    settings(c.cfg);
    setEnv("VARTOK_P11_PIN", c.pin);
    EXPECT_EQ(c.call(), c.code) << c.what;
    std::string seen = calls();
    if (!c.kept) {
      EXPECT_NE(seen.find("C_Finalize open=0"), std::string::npos) << c.what << ": " << seen;
      continue;
    }
    EXPECT_EQ(seen.find("C_Finalize"), std::string::npos) << c.what << ": " << seen;
    const int cleared = c.clearAll ? fn<VtClearAllPinCacheFn>("clearAllPinCache")()
                                   : fn<VtClearPinCacheFn>("clearPinCache")(kSerial);
    EXPECT_EQ(cleared, code::kOk) << c.what;
    seen = calls();
    const std::size_t logout = seen.find("C_Logout"), finalize = seen.find("C_Finalize open=0");
    EXPECT_TRUE(logout != std::string::npos && finalize != std::string::npos && logout < finalize)
        << c.what << ": " << seen;
  }
}

TEST_F(FakeTokenTest, KeysThatAskForALoginBeforeEachSignatureGetOne) {
  settings("always_auth=1\n");
  setEnv("VARTOK_P11_PIN", "1234");
  std::string request;
  ASSERT_EQ(createPkcs10(kSerial, "CN=Always", request), code::kOk);
  EXPECT_NE(calls().find("C_Login context pin=given"), std::string::npos) << calls();
  setEnv("VARTOK_P11_PIN", "0000");  // logged in, but the key wants its PIN once more
  EXPECT_EQ(createPkcs10(kSerial, "CN=Always again", request), code::kPin);
  EXPECT_NE(calls().find("C_Login context pin=given"), calls().rfind("C_Login context pin=given"));
}

TEST_F(FakeTokenTest, ATokenPulledBetweenCallsIsGoneAndComesBack) {
  // fakep11 forgets a PIN set by InitCard when it is finalised: its setting keeps the same one.
  settings("pin=4321\n");
  setEnv("VARTOK_P11_SO_PIN", "12345678");
  ASSERT_EQ(initCard(kSerial, "4321"), code::kOk);
  std::string request, dns;
  ASSERT_EQ(createPkcs10(kSerial, "CN=Before", request), code::kOk);  // the login initCard made
  settings("pin=4321\npresent=0\n");
  EXPECT_EQ(createPkcs10(kSerial, "CN=Gone", request), code::kNoToken);
  EXPECT_EQ(certDns(kSerial, dns), code::kNoToken);
  settings("pin=4321\n");
  // Back again: its sessions ended, so the PIN is needed once more.
  setEnv("VARTOK_P11_PIN", "0000");
  EXPECT_EQ(createPkcs10(kSerial, "CN=Back", request), code::kPin);
  setEnv("VARTOK_P11_PIN", "4321");
  EXPECT_EQ(createPkcs10(kSerial, "CN=Back", request), code::kOk);
}

TEST_F(FakeTokenTest, InitCardAnswers) {
  const struct {
    const char* what;
    const char* cfg;
    const char* soPin;
    const char* pin;
    const char* pinAgain;
    int code;
  } cases[] = {
      {"initialised", "", "12345678", "4321", "4321", code::kOk},
      {"PINs differ", "", "12345678", "4321", "4322", code::kBadArgument},
      {"new PIN too short for the token", "", "12345678", "12", "12", code::kBadArgument},
      {"wrong security officer's PIN", "", "00000000", "4321", "4321", code::kPin},
      {"token refuses C_InitToken", "inittoken=84\n", "12345678", "4321", "4321", code::kInitRefused},
      {"write-protected token", "inittoken=226\n", "12345678", "4321", "4321", code::kInitRefused},
      {"another program's sessions", "inittoken=182\n", "12345678", "4321", "4321", code::kTokenBusy},
      {"no such token", "serial=OTHER\n", "12345678", "4321", "4321", code::kNoToken},
  };
  for (const auto& c : cases) {
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    settings(c.cfg);
    setEnv("VARTOK_P11_SO_PIN", c.soPin);
    EXPECT_EQ(fn<VtInitCardFn>("InitCard")(kSerial, c.pin, c.pinAgain), c.code) << c.what;
  }
}

// A library whose C_InitToken wipes whatever PIN it is given: the security
// officer's login comes first, and a wrong PIN stops before the wipe.
TEST_F(FakeTokenTest, TheSecurityOfficerLogsInBeforeTheTokenIsWiped) {
  // (The fake's objects live only while it is initialised: what stays on a
  // real token is shown over NSS's softoken.)
  settings("initchecks=0\n");
  setEnv("VARTOK_P11_SO_PIN", "00000000");
  EXPECT_EQ(initCard(kSerial, "4321"), code::kPin);
  std::string seen = calls();
  EXPECT_NE(seen.find("C_Login so pin=given"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("C_InitToken"), std::string::npos) << seen;

  std::filesystem::remove(library.string() + ".calls");
  setEnv("VARTOK_P11_SO_PIN", "12345678");
  ASSERT_EQ(initCard(kSerial, "4321"), code::kOk);
  seen = calls();
  const std::size_t so = seen.find("C_Login so"), wipe = seen.find("C_InitToken");
  ASSERT_NE(wipe, std::string::npos) << seen;
  EXPECT_LT(so, wipe) << seen;
}

TEST_F(FakeTokenTest, OnAPinPadInitCardSendsNoPin) {
  settings("pinpad=1\n");
  ASSERT_EQ(initCard(kSerial, "4321"), code::kOk);  // no security officer's PIN setting either
  const std::string seen = calls();
  EXPECT_NE(seen.find("C_Login so pin=null"), std::string::npos) << seen;
  EXPECT_NE(seen.find("C_Login user pin=null"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("pin=given"), std::string::npos) << seen;
  std::string request;
  EXPECT_EQ(createPkcs10(kSerial, "CN=Pad", request), code::kOk);
}

// A WritePKCS7 is all or none: a token that fills up half-way keeps none of
// the call's certificates, and a renewal whose old certificate the token
// will not remove fails instead of leaving the key pair with two.
TEST_F(FakeTokenTest, WritingCertificatesIsAllOrNone) {
  setEnv("VARTOK_P11_SO_PIN", "12345678");
  ASSERT_EQ(initCard(kSerial, "4321"), code::kOk);
  softkey::test::TestCa ca;
  std::string rsa, ec;
  ASSERT_EQ(createPkcs10(kSerial, "CN=Both RSA", rsa), code::kOk);
  ASSERT_EQ(createPkcs10(kSerial, "CN=Both EC;KEY=EC256", ec), code::kOk);
  const auto text = [&](const std::string& request, long serial) {
    vt::X509Ptr cert = ca.issue(request, serial);
    return cert ? softkey::test::certificateText(cert.get()) : std::string();
  };
  const std::string both = text(rsa, 1) + "||" + text(ec, 2), renewal = text(rsa, 3);
  const auto write = [&](const std::string& chain) {
    return fn<VtWritePKCS7Fn>("WritePKCS7")(kSerial, chain.data(), static_cast<int>(chain.size()));
  };
  const struct {
    const char* what;
    const char* cfg;
    const std::string& chain;
    int code;
    const char* dns;  // the certificates on the token afterwards
  } steps[] = {
      {"room for one of two", "certroom=1\n", both, code::kStoreWrite, ""},
      {"room for both", "", both, code::kOk, "CN=Both RSA||CN=Both EC"},
      {"a renewal whose old certificate stays", "keepcerts=1\n", renewal, code::kStoreWrite,
       "CN=Both RSA||CN=Both EC"},
      {"the same renewal, the old one removable", "", renewal, code::kOk, "CN=Both RSA||CN=Both EC"},
      {"the renewal once more", "", renewal, code::kCertAgain, "CN=Both RSA||CN=Both EC"},
  };
  for (const auto& step : steps) {
    settings(step.cfg);
    EXPECT_EQ(write(step.chain), step.code) << step.what;
    settings("");
    std::string dns;
    EXPECT_EQ(certDns(kSerial, dns), code::kOk) << step.what;
    EXPECT_EQ(dns, step.dns) << step.what;
  }
}

// The enrolment as a page makes it, the token signing with raw mechanisms
// only (the module hashes and builds the DigestInfo itself).
TEST_F(FakeTokenTest, WholeEnrolmentOnATokenWithRawMechanismsOnly) {
  setEnv("VARTOK_P11_SO_PIN", "12345678");
  ASSERT_EQ(initCard(kSerial, "4321"), code::kOk);
  softkey::test::TestCa ca;
  std::vector<std::string> requests;
  for (const char* text : {"C=CN;O=Fake Bank;CN=Raw RSA", "CN=Raw EC;KEY=EC256;FORMAT=BASE64"}) {
    std::string request;
    ASSERT_EQ(createPkcs10(kSerial, text, request), code::kOk) << text;
    vt::X509ReqPtr req = softkey::test::readRequest(request);
    ASSERT_TRUE(req) << text;
    EXPECT_EQ(X509_REQ_verify(req.get(), X509_REQ_get0_pubkey(req.get())), 1) << text;
    vt::X509Ptr cert = ca.issue(request);
    ASSERT_TRUE(cert);
    // The chain as the control hands it on: the user's certificate and the CA's.
    const std::string chain = softkey::test::certificateText(cert.get()) + "||" +
                              softkey::test::certificateText(ca.root());
    EXPECT_EQ(fn<VtWritePKCS7Fn>("WritePKCS7")(kSerial, chain.data(), static_cast<int>(chain.size())), code::kOk)
        << text;
    EXPECT_EQ(fn<VtWritePKCS7Fn>("WritePKCS7")(kSerial, chain.data(), static_cast<int>(chain.size())),
              code::kCertAgain)
        << text;
    requests.push_back(request);
  }
  EXPECT_NE(calls().find("C_SignInit CKM_RSA_PKCS"), std::string::npos);
  EXPECT_NE(calls().find("C_SignInit CKM_ECDSA"), std::string::npos);
  std::string dns;
  ASSERT_EQ(certDns(kSerial, dns), code::kOk);
  EXPECT_EQ(dns, "CN=Raw RSA,O=Fake Bank,C=CN||CN=Raw EC");  // the CA's certificate is not on the token

  // A signature value over the RSA key's info, checked with the request's key.
  const softkey::Bytes info = softkey::test::keyInfoFor({requests[0]});
  const uint8_t random[4] = {1, 2, 3, 4};
  auto sign = fn<VtGetPubKeySignValueFn>("GetPubKeySignValue");
  int size = 0;
  ASSERT_EQ(sign(random, kSerial, info.data(), static_cast<int>(info.size()), nullptr, &size), code::kOk);
  std::vector<unsigned char> value(static_cast<std::size_t>(size));
  ASSERT_EQ(sign(random, kSerial, info.data(), static_cast<int>(info.size()), value.data(), &size), code::kOk);
  softkey::Bytes message(4 + info.size());
  std::copy(random, random + 4, message.begin());
  std::copy(info.begin(), info.end(), message.begin() + 4);
  vt::X509ReqPtr req = softkey::test::readRequest(requests[0]);
  EXPECT_TRUE(softkey::test::verifyRecord(X509_REQ_get0_pubkey(req.get()), message, value.data(),
                                          static_cast<std::size_t>(size)));

  const std::string dn = "/C=CN/O=Fake Bank/CN=Raw RSA";
  int removed = 0;
  EXPECT_EQ(fn<VtDeleteTempKeyOrCertFn>("deleteTempKeyOrCert")(dn.data(), static_cast<int>(dn.size()), kSerial,
                                                                &removed),
            code::kOk);
  EXPECT_EQ(removed, 1);
  ASSERT_EQ(certDns(kSerial, dns), code::kOk);
  EXPECT_EQ(dns, "CN=Raw EC");

  // Cleared, the login is gone: the next signature needs a PIN again.
  EXPECT_EQ(fn<VtClearPinCacheFn>("clearPinCache")(kSerial), code::kOk);
  setEnv("VARTOK_P11_PIN", "0000");
  std::string request;
  EXPECT_EQ(createPkcs10(kSerial, "CN=After", request), code::kPin);
}

}  // namespace
}  // namespace p11key::test
