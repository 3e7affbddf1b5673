// The PKCS#11 key over SoftHSM2, a token folder of the test's own: the key
// pair really is made on the token and stays there, and the token's own
// hashing mechanisms sign the request.
#include <openssl/x509.h>

#include <cstdlib>

#include "key_pairs.h"
#include "module_fixture.h"
#include "p11_library.h"
#include "p11key_status.h"
#include "test_ca.h"

namespace p11key::test {
namespace {

constexpr const char* kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";

class SoftHsmTest : public P11ModuleTest {
 protected:
  void SetUp() override {
    P11ModuleTest::SetUp();
    std::filesystem::create_directory(dir.path() / "tokens");
    std::filesystem::permissions(dir.path() / "tokens", std::filesystem::perms::owner_all);
    const auto conf = dir.path() / "softhsm2.conf";
    std::ofstream(conf) << "directories.tokendir = " << (dir.path() / "tokens").string()
                        << "\nobjectstore.backend = file\nlog.level = ERROR\n";
    setEnv("SOFTHSM2_CONF", conf.c_str());
    const std::string init = "softhsm2-util --init-token --free --label t1 --so-pin 12345678 --pin 1234 >/dev/null";
    ASSERT_EQ(std::system(init.c_str()), 0);
    setLibrary(dir.path(), kSoftHsm);
    std::string ids;
    ASSERT_EQ(mediaIds(ids), code::kOk);
    ASSERT_EQ(ids.size(), 16u) << ids;
    serial = ids;
  }
  void TearDown() override {
    P11ModuleTest::TearDown();
    setEnv("SOFTHSM2_CONF", nullptr);
  }
  std::string serial;
};

TEST_F(SoftHsmTest, PrivateKeysAreMadeOnTheTokenAndNeverLeaveIt) {
  setEnv("VARTOK_P11_PIN", "1234");
  for (const char* text : {"CN=On token", "CN=On token EC;KEY=EC256"}) {
    std::string request;
    ASSERT_EQ(createPkcs10(serial.c_str(), text, request), code::kOk) << text;
    vt::X509ReqPtr req = softkey::test::readRequest(request);
    ASSERT_TRUE(req);
    EXPECT_EQ(X509_REQ_verify(req.get(), X509_REQ_get0_pubkey(req.get())), 1) << text;
  }
  fn<VtClearAllPinCacheFn>("clearAllPinCache")();  // the module lets SoftHSM go; we look ourselves

  std::unique_ptr<Library> lib;
  ASSERT_EQ(Library::open(kSoftHsm, "", lib), code::kOk);
  Token t;
  ASSERT_EQ(findToken(lib->fn(), Settings{}, serial, t), code::kOk);
  Session s;
  ASSERT_EQ(Session::open(lib->fn(), t.slot, s), code::kOk);
  CK_UTF8CHAR pin[] = {'1', '2', '3', '4'};
  ASSERT_EQ(lib->fn()->C_Login(s.handle(), CKU_USER, pin, 4), CKR_OK);
  Inventory inv;
  ASSERT_EQ(readInventory(lib->fn(), s.handle(), inv), code::kOk);
  ASSERT_EQ(inv.pairs.size(), 2u);
  for (const KeyPair& p : inv.pairs) {
    ASSERT_TRUE(p.privateKey && p.publicKey);
    EXPECT_EQ(p.id.size(), 16u);
    for (const auto& [attribute, want, name] :
         {std::tuple{CKA_SENSITIVE, true, "sensitive"}, std::tuple{CKA_EXTRACTABLE, false, "extractable"},
          std::tuple{CKA_NEVER_EXTRACTABLE, true, "never extractable"}, std::tuple{CKA_TOKEN, true, "on the token"}}) {
      bool value = !want;
      EXPECT_EQ(readBool(lib->fn(), s.handle(), p.privateKey, attribute, !want, value), code::kOk) << name;
      EXPECT_EQ(value, want) << name;
    }
    Bytes value;
    EXPECT_EQ(readAttribute(lib->fn(), s.handle(), p.privateKey, CKA_VALUE, value), code::kNotFound);
  }
  lib->fn()->C_Logout(s.handle());
}

// The size of a signature value is asked of the public keys alone: no PIN.
TEST_F(SoftHsmTest, ASignatureValuesSizeNeedsNoPinItsSignaturesDo) {
  setEnv("VARTOK_P11_PIN", "1234");
  std::string request;
  ASSERT_EQ(createPkcs10(serial.c_str(), "CN=Signer;KEY=EC256", request), code::kOk);
  fn<VtClearAllPinCacheFn>("clearAllPinCache")();
  const Bytes info = softkey::test::keyInfoFor({request});
  const uint8_t random[4] = {1, 2, 3, 4};
  auto sign = fn<VtGetPubKeySignValueFn>("GetPubKeySignValue");
  setEnv("VARTOK_P11_PIN", "0000");
  int size = 0;
  ASSERT_EQ(sign(random, serial.c_str(), info.data(), static_cast<int>(info.size()), nullptr, &size), code::kOk);
  EXPECT_EQ(size, 2 + 64);
  std::vector<unsigned char> value(static_cast<std::size_t>(size));
  EXPECT_EQ(sign(random, serial.c_str(), info.data(), static_cast<int>(info.size()), value.data(), &size), code::kPin);
  setEnv("VARTOK_P11_PIN", "1234");
  ASSERT_EQ(sign(random, serial.c_str(), info.data(), static_cast<int>(info.size()), value.data(), &size), code::kOk);
  Bytes message(random, random + 4);
  message.insert(message.end(), info.begin(), info.end());
  vt::X509ReqPtr req = softkey::test::readRequest(request);
  EXPECT_TRUE(softkey::test::verifyRecord(X509_REQ_get0_pubkey(req.get()), message, value.data(),
                                          static_cast<std::size_t>(size)));
}

TEST_F(SoftHsmTest, ReinitialisingWipesTheTokenAndKeepsTheNewLogin) {
  setEnv("VARTOK_P11_PIN", "1234");
  std::string request, dns;
  ASSERT_EQ(createPkcs10(serial.c_str(), "CN=Before", request), code::kOk);
  softkey::test::TestCa ca;
  vt::X509Ptr cert = ca.issue(request);
  const std::string text = softkey::test::certificateText(cert.get());
  ASSERT_EQ(fn<VtWritePKCS7Fn>("WritePKCS7")(serial.c_str(), text.data(), static_cast<int>(text.size())), code::kOk);
  ASSERT_EQ(certDns(serial.c_str(), dns), code::kOk);
  EXPECT_EQ(dns, "CN=Before");

  setEnv("VARTOK_P11_SO_PIN", "wrong-so");
  EXPECT_EQ(initCard(serial.c_str(), "5678"), code::kPin);
  setEnv("VARTOK_P11_SO_PIN", "12345678");
  ASSERT_EQ(initCard(serial.c_str(), "5678"), code::kOk);
  std::string ids;
  ASSERT_EQ(mediaIds(ids), code::kOk);
  EXPECT_EQ(ids, serial);
  ASSERT_EQ(certDns(serial.c_str(), dns), code::kOk);
  EXPECT_EQ(dns, "");
  setEnv("VARTOK_P11_PIN", nullptr);  // the login initCard made is kept
  EXPECT_EQ(createPkcs10(serial.c_str(), "CN=After", request), code::kOk);
  fn<VtClearPinCacheFn>("clearPinCache")(serial.c_str());
  EXPECT_EQ(createPkcs10(serial.c_str(), "CN=Cleared", request), code::kPin);
  setEnv("VARTOK_P11_PIN", "1234");
  EXPECT_EQ(createPkcs10(serial.c_str(), "CN=Old PIN", request), code::kPin);
}

}  // namespace
}  // namespace p11key::test
