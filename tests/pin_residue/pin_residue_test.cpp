// No copy of a PIN is left in freed memory by any path that handles one:
// the control's initCard and initCardWithMediaID, the software key's
// InitCard and its PIN setting, and vartok-cli with a PIN argument (on the
// command line or in a file). Each path runs while every freed block is
// searched (freed_memory_scan.h); the scanner itself is shown first to
// catch the faults it is for.
#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cli_run.h"
#include "core/error_no.h"
#include "freed_memory_scan.h"
#include "modules/softkey/module_fixture.h"
#include "platform/bstr.h"
#include "platform/codepage.h"
#include "softkey_status.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

// A six-digit PIN fits a short string's inline buffer (15 bytes, or 7
// UTF-16 units), where a move leaves it behind; the long one is on the heap.
const char* const kPins[] = {"802613", "Long-PIN-7Qx9-of-31-characters!"};

// What the scanner is for, shown on the fault it must catch.
TEST(FreedMemoryScan, CatchesAShortStringMovedIntoAWipingHolder) {
  // The retired holder: a u16string moved in and wiped when it goes. The
  // moved-from source (here on the heap) keeps "02613" of "802613".
  struct OldHolder {
    explicit OldHolder(std::u16string&& s) : s(std::move(s)) {}
    ~OldHolder() {
      s.resize(s.capacity());
      OPENSSL_cleanse(s.data(), s.size() * sizeof(char16_t));
    }
    std::u16string s;
  };
  auto* source = new std::u16string(u"802613");
  FreedMemoryScan scan("802613");
  { OldHolder pin(std::move(*source)); }
  delete source;
  scan.stop();
  EXPECT_EQ(scan.findings(), 1) << scan.report();
}

TEST(FreedMemoryScan, CatchesCopiesFreedHereAndInSharedLibrariesAndPassesWipedOnes) {
  for (const char* pin : kPins) {
    SCOPED_TRACE(pin);
    FreedMemoryScan scan(pin);
    delete new std::string(pin);        // operator delete
    OPENSSL_free(OPENSSL_strdup(pin));  // libcrypto's free
    Bstr b = allocBstr(fromThreadAnsiSecret(pin).view());
    freeBstr(b);  // a BSTR freed unwiped: UTF-16
    char* wiped = OPENSSL_strdup(pin);
    OPENSSL_cleanse(wiped, std::strlen(wiped));
    OPENSSL_free(wiped);
    freeSecretBstr(allocSecretBstr(fromThreadAnsiSecret(pin)));
    scan.stop();
    EXPECT_EQ(scan.findings(), 3) << scan.report();
    EXPECT_GE(scan.blocksScanned(), 5);
  }
}

// The control over an in-process module whose InitCard only checks the PIN.
std::atomic<int> g_pinsSeen{0};
const char* g_expectedPin = nullptr;

class ControlPinTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    g_pinsSeen = 0;
    addFakeType(u"SoftK07", u"c:\\keys\\fake.dll")
        .set("GetMediaID", +[](char* out, int* size) -> int {
          static const char ids[] = "SK1|SK2";
          if (out) std::memcpy(out, ids, sizeof ids);
          *size = sizeof ids;
          return 0;
        })
        .set("InitCard", +[](const char*, const char* pin, const char* again) -> int {
          if (std::strcmp(pin, g_expectedPin) == 0 && std::strcmp(again, g_expectedPin) == 0) ++g_pinsSeen;
          return 0;
        });
  }
};

TEST_F(ControlPinTest, InitCardAndInitCardWithMediaIdLeaveNoCopy) {
  for (const char* pin : kPins) {
    SCOPED_TRACE(pin);
    g_expectedPin = pin;
    g_pinsSeen = 0;
    Bstr bstrPin = allocBstr(fromThreadAnsiSecret(pin).view());
    Bstr type = allocBstr(u"07");
    Bstr id = allocBstr(u"SK2");
    HResult all, one;
    {
      FreedMemoryScan scan(pin);
      all = control.initCard(bstrPin, type);
      one = control.initCardWithMediaID(bstrPin, id, type);
      scan.stop();
      EXPECT_EQ(scan.findings(), 0) << scan.report();
      EXPECT_GT(scan.blocksScanned(), 0);
    }
    EXPECT_EQ(all, kSOk);
    EXPECT_EQ(one, kSOk);
    EXPECT_EQ(errorNo(), 0);
    EXPECT_EQ(g_pinsSeen, 3) << "both keys, then the one";
    freeSecretBstr(bstrPin);
    freeBstr(type);
    freeBstr(id);
  }
}

// The software key's module file, through its exports.
class SoftKeyPinTest : public softkey::test::ModuleTest {};

TEST_F(SoftKeyPinTest, InitCardLeavesNoCopyOnSuccessOrFailure) {
  ASSERT_EQ(store.plug("SK1", "Test CSP"), softkey::code::kOk);
  auto initCard = fn<VtInitCardFn>("InitCard");
  for (const char* pin : kPins) {
    SCOPED_TRACE(pin);
    const std::string other = std::string(pin) + "x";
    const struct {
      const char* name;
      const char* again;
      int code;
    } cases[] = {
        {"initialised", pin, softkey::code::kOk},
        {"the PINs differ", other.c_str(), softkey::code::kBadArgument},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      FreedMemoryScan scan(pin);
      const int code = initCard("SK1", pin, c.again);
      scan.stop();
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(scan.findings(), 0) << scan.report();
    }
  }
}

TEST_F(SoftKeyPinTest, ThePinSettingLeavesNoCopy) {
  ASSERT_EQ(store.plug("SK1", "Test CSP"), softkey::code::kOk);
  auto initCard = fn<VtInitCardFn>("InitCard");
  auto create = fn<VtCreatePKCS10Fn>("CreatePKCS10");
  auto clearAll = fn<VtClearAllPinCacheFn>("clearAllPinCache");
  for (const char* pin : kPins) {
    SCOPED_TRACE(pin);
    ASSERT_EQ(initCard("SK1", pin, pin), softkey::code::kOk);
    clearAll();  // the next call takes the PIN from the setting
    softkey::test::setEnv("VARTOK_SOFTKEY_PIN", pin);
    const char request[] = "CN=Residue;KEY=EC256";
    unsigned char out[4096];
    int size = sizeof out;
    int code;
    {
      FreedMemoryScan scan(pin);
      code = create(request, static_cast<int>(sizeof request - 1), "SK1", out, &size);
      scan.stop();
      EXPECT_EQ(scan.findings(), 0) << scan.report();
    }
    softkey::test::setEnv("VARTOK_SOFTKEY_PIN", nullptr);
    EXPECT_EQ(code, softkey::code::kOk) << "the PIN setting was taken and was right";
  }
}

// vartok-cli, in-process, initialising a software key: the PIN goes from
// the command line (or a file) to the control and on to the module.
class CliPinTest : public softkey::test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // A copy of the module at a short path: the control takes module paths
    // of up to 127 characters, and the build tree may be deeper.
    const std::string built = std::string(VT_MODULES_DIR) + "/VtSoftKey" + VT_MODULE_SUFFIX;
    std::filesystem::copy_file(built, dir.path() / "sk.so");
    std::ofstream(dir.path() / "keytype.reg", std::ios::binary)
        << "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07]\n"
           "\"TEVHardCtrlPath\"=\"" << (dir.path() / "sk.so").string() << "\"\n"
           "\"TEVSoftCtrlPath\"=\"" << (dir.path() / "sk.so").string() << "\"\n";
    ASSERT_EQ(store.plug("SK1", "Test CSP"), softkey::code::kOk);
  }
};

TEST_F(CliPinTest, APinArgumentOrPinFileLeavesNoCopy) {
  const std::string reg = (dir.path() / "keytype.reg").string();
  const std::string pinFile = (dir.path() / "pin.txt").string();
  const std::string logDir = dir.path().string();
  for (const char* pin : kPins) {
    std::ofstream(pinFile, std::ios::binary) << pin;
    const std::string atFile = "@" + pinFile;
    const struct {
      const char* name;
      const char* arg;
    } cases[] = {{"on the command line", pin}, {"in a file", atFile.c_str()}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(pin) + " " + c.name);
      const char* argv[] = {"vartok-cli", "--reg", reg.c_str(), "--log", logDir.c_str(), "initCard", c.arg, "07"};
      std::ostringstream out, err;
      int status;
      {
        FreedMemoryScan scan(pin);
        status = cli::run(static_cast<int>(std::size(argv)), argv, out, err);
        scan.stop();
        EXPECT_EQ(scan.findings(), 0) << scan.report();
      }
      EXPECT_EQ(status, 0) << err.str();
      // The key took the PIN: it now opens with it and with nothing else.
      auto create = fn<VtCreatePKCS10Fn>("CreatePKCS10");
      fn<VtClearAllPinCacheFn>("clearAllPinCache")();
      softkey::test::setEnv("VARTOK_SOFTKEY_PIN", pin);
      unsigned char der[4096];
      int size = sizeof der;
      EXPECT_EQ(create("CN=a;KEY=EC256", 14, "SK1", der, &size), softkey::code::kOk);
      softkey::test::setEnv("VARTOK_SOFTKEY_PIN", nullptr);
    }
  }
}

}  // namespace
}  // namespace vt::test
