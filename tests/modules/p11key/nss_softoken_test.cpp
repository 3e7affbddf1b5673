// The PKCS#11 key over NSS's softoken, a second real token beside SoftHSM2
// that behaves differently where it matters: it needs its database folder
// in the initialisation arguments, shows two slots with one serial number
// (the first one write-protected), has no security officer of its own
// (C_InitToken wipes the database whatever PIN it is given), and can hold
// its keys without any password.
#include <dlfcn.h>

#include <cstdlib>

#include "module_fixture.h"
#include "p11_library.h"
#include "p11_objects.h"
#include "p11key_status.h"
#include "test_ca.h"

namespace p11key::test {
namespace {

constexpr const char* kSoftokn = VT_NSS_SOFTOKN;  // found by the build; empty without libnss3
constexpr const char* kSerial = "0000000000000000";  // both of its slots
constexpr CK_SLOT_ID kDbSlot = 2;                     // "NSS Certificate DB"

// NSS and NSPR keep process-wide state after C_Finalize; loaded once for
// the test process here, they stay mapped when the module lets them go, so
// LeakSanitizer can name them (nss.lsan.supp) instead of unknown code.
void keepNssLoaded() {
  static const bool kept = [] {
    for (const char* lib : {"libnspr4.so", "libnssutil3.so", kSoftokn}) dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)kept;
}

class NssSoftokenTest : public P11ModuleTest {
 protected:
  void SetUp() override {
    P11ModuleTest::SetUp();
    if (!std::filesystem::exists(kSoftokn)) GTEST_SKIP() << kSoftokn << " is missing (libnss3)";
    keepNssLoaded();
    std::filesystem::create_directory(db);
    // NSS reads the folder between single quotes: one inside would end it.
    ASSERT_EQ(db.string().find('\''), std::string::npos) << db;
    initArgs = "configdir='sql:" + db.string() + "' certPrefix='' keyPrefix='' secmod='secmod.db' flags=";
    setEnv("FAKE_PINENTRY_LOG", promptLog.string().c_str());
  }
  void TearDown() override {
    setEnv("FAKE_PINENTRY_LOG", nullptr);
    P11ModuleTest::TearDown();
  }

  // A new database whose user password is `password` ("" for none: the
  // token then wants no login), as certutil -N makes one.
  void makeDatabase(const std::string& password) {
    std::unique_ptr<Library> lib;
    ASSERT_EQ(Library::open(kSoftokn, initArgs, lib), code::kOk);
    Session s;
    ASSERT_EQ(Session::open(lib->fn(), kDbSlot, s), code::kOk);
    ASSERT_EQ(lib->fn()->C_Login(s.handle(), CKU_SO, nullptr, 0), CKR_OK);  // a new database's bootstrap
    auto* pin = reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(password.data()));
    ASSERT_EQ(lib->fn()->C_InitPIN(s.handle(), pin, static_cast<CK_ULONG>(password.size())), CKR_OK);
    lib->fn()->C_Logout(s.handle());
  }

  // The module's settings file, with the library and its arguments.
  void configure(const std::string& extra = "", bool withInitArgs = true) {
    const std::filesystem::path conf = dir.path() / "p11key.conf";
    std::ofstream(conf) << "Library = " << kSoftokn << "\n"
                        << (withInitArgs ? "InitArgs = " + initArgs + "\n" : "") << extra;
    setEnv("VARTOK_P11_CONF", conf.c_str());
  }

  // A key pair with its certificate on the token, as an enrolment leaves it.
  void enrol(const char* subject) {
    std::string request;
    ASSERT_EQ(createPkcs10(kSerial, std::string("CN=") + subject + ";KEY=EC256", request), code::kOk);
    softkey::test::TestCa ca;
    vt::X509Ptr cert = ca.issue(request);
    ASSERT_TRUE(cert);
    const std::string text = softkey::test::certificateText(cert.get());
    ASSERT_EQ(fn<VtWritePKCS7Fn>("WritePKCS7")(kSerial, text.data(), static_cast<int>(text.size())), code::kOk);
  }

  std::filesystem::path db = dir.path() / "nssdb";
  std::filesystem::path promptLog = dir.path() / "pinentry.log";
  std::string initArgs;
};

TEST_F(NssSoftokenTest, TheInitialisationArgumentsReachTheLibrary) {
  makeDatabase("user-pin-1");
  configure("", false);
  std::string ids;
  EXPECT_EQ(mediaIds(ids), code::kNoLibrary);  // without its folder the softoken does not initialise
  EXPECT_EQ(check("CheckCSP"), 0);
  configure();
  ASSERT_EQ(mediaIds(ids), code::kOk);
  EXPECT_EQ(ids, kSerial);
  EXPECT_EQ(check("CheckCSP"), 1);
  setEnv("VARTOK_P11_PIN", "user-pin-1");
  std::string request;
  EXPECT_EQ(createPkcs10(kSerial, "CN=In the database", request), code::kOk);
}

// C_InitToken on the softoken wipes the database whatever PIN it is given:
// only the security officer's login before it can stop a wrong one.
TEST_F(NssSoftokenTest, AWrongSecurityOfficersPinLeavesTheKeysAndTheUserPin) {
  const struct {
    const char* what;
    const char* password;  // the database's
    const char* soPin;
    int code;
  } cases[] = {
      // With a password set the softoken lets no security officer log in.
      {"a made-up PIN", "user-pin-1", "wrong-so", code::kInitRefused},
      {"the user's own PIN", "user-pin-1", "user-pin-1", code::kInitRefused},
      {"a PIN on a database without a password", "", "wrong-so", code::kPin},
  };
  for (const auto& c : cases) {
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    std::filesystem::remove_all(db);
    std::filesystem::create_directory(db);
    makeDatabase(c.password);
    configure();
    setEnv("VARTOK_P11_PIN", c.password);
    enrol("Kept");
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    setEnv("VARTOK_P11_SO_PIN", c.soPin);
    EXPECT_EQ(initCard(kSerial, "new-pin-2"), c.code) << c.what;
    setEnv("VARTOK_P11_SO_PIN", nullptr);
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    std::string dns;
    EXPECT_EQ(certDns(kSerial, dns), code::kOk) << c.what;
    EXPECT_EQ(dns, "CN=Kept") << c.what;
    std::string request;
    EXPECT_EQ(createPkcs10(kSerial, "CN=Old PIN still works", request), code::kOk) << c.what;
  }
}

TEST_F(NssSoftokenTest, ADatabaseWithoutAPasswordIsUsedWithoutAsking) {
  makeDatabase("");
  configure();
  setEnv("FAKE_PINENTRY_MODE", "cancel");  // any question would be refused
  enrol("No login");
  std::string dns;
  ASSERT_EQ(certDns(kSerial, dns), code::kOk);
  EXPECT_EQ(dns, "CN=No login");
  std::string request;
  ASSERT_EQ(createPkcs10(kSerial, "CN=Signer;KEY=EC256", request), code::kOk);
  const Bytes info = softkey::test::keyInfoFor({request});
  const uint8_t random[4] = {9, 8, 7, 6};
  std::vector<unsigned char> value(2 + 64);
  int size = static_cast<int>(value.size());
  EXPECT_EQ(fn<VtGetPubKeySignValueFn>("GetPubKeySignValue")(random, kSerial, info.data(),
                                                              static_cast<int>(info.size()), value.data(), &size),
            code::kOk);
  EXPECT_FALSE(std::filesystem::exists(promptLog)) << "the person was asked for a PIN";
}

// The softoken's two slots share one serial number; the first holds no keys
// (write-protected). A setting that picks it, or nothing, is the
// administrator's mistake and says so, not "wrong PIN".
TEST_F(NssSoftokenTest, ASlotOrLabelMatchingNoUsableTokenIsAConfigurationError) {
  makeDatabase("user-pin-1");
  setEnv("VARTOK_P11_PIN", "user-pin-1");
  const struct {
    const char* what;
    const char* settings;
    int code;
  } cases[] = {
      {"nothing chosen", "", code::kOk},
      {"the database's label", "TokenLabel = NSS Certificate DB\n", code::kOk},
      {"the database's slot", "Slot = 2\n", code::kOk},
      {"the label of the slot without keys", "TokenLabel = NSS Generic Crypto Services\n", code::kNoConfiguredToken},
      {"the slot without keys", "Slot = 1\n", code::kNoConfiguredToken},
      {"a label no token has", "TokenLabel = Bank key\n", code::kNoConfiguredToken},
      {"a slot the library lacks", "Slot = 99\n", code::kNoConfiguredToken},
      {"a slot that is no number", "Slot = two\n", code::kNoConfiguredToken},
      {"a label and a slot of different tokens", "TokenLabel = NSS Certificate DB\nSlot = 1\n",
       code::kNoConfiguredToken},
  };
  for (const auto& c : cases) {
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    configure(c.settings);
    std::string request, ids;
    EXPECT_EQ(createPkcs10(kSerial, "CN=Configured", request), c.code) << c.what;
    EXPECT_EQ(mediaIds(ids), c.code) << c.what;
    if (c.code == code::kOk) EXPECT_EQ(ids, kSerial) << c.what;
    EXPECT_EQ(check("CheckDevice"), c.code == code::kOk ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace p11key::test
