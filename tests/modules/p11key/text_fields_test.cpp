// Texts a library hands over in fixed fields, the settings file, and DN
// texts compared as names.
#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <cstring>

#include "dn_name.h"
#include "fixed_text.h"
#include "p11_settings.h"

namespace p11key {
namespace {

TEST(FixedText, NeverReadsPastTheFieldAndDropsThePadding) {
  const struct {
    const char* what;
    const char* bytes;  // exactly 8 bytes are read from here, the field's size
    const char* text;
  } cases[] = {
      {"blank padded", "AB12    ", "AB12"},
      {"full, no padding, no NUL", "ABCDEFGH", "ABCDEFGH"},
      {"ended early by a NUL", "AB\0CDEFG", "AB"},
      {"NUL padded", "AB12\0\0\0\0", "AB12"},
      {"blanks before a NUL", "AB  \0XYZ", "AB"},
      {"all blanks", "        ", ""},
  };
  for (const auto& c : cases) {
    // The field sits right before bytes the text must never take in.
    unsigned char buffer[16];
    std::memcpy(buffer, c.bytes, 8);
    std::memset(buffer + 8, 'Z', 8);
    unsigned char(&field)[8] = *reinterpret_cast<unsigned char(*)[8]>(buffer);
    EXPECT_EQ(fixedText(field), c.text) << c.what;
  }
}

TEST(FixedText, MediaIdsAreTextsAListCanCarry) {
  const struct {
    const char* serial;
    bool usable;
  } cases[] = {
      {"0123456789abcdef", true}, {"A B", true},        {"", false},
      {"A|B", false},             {"A\tB", false},      {"\xC3\xA9", false},
      {"0123456789012345678901234567890123456789012345678901234567890123", true},
      {"01234567890123456789012345678901234567890123456789012345678901234", false},
  };
  for (const auto& c : cases) EXPECT_EQ(usableMediaId(c.serial), c.usable) << '"' << c.serial << '"';
}

TEST(FixedText, PaddingNeverSplitsACharacter) {
  unsigned char field[4];
  padField("ab", field, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 4), "ab  ");
  padField("a\xE4\xB8\xAD", field, 3);  // 'a' and a 3-byte character: the character does not fit
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 3), "a  ");
  padField(std::string_view(), field, 4);  // a view of nothing, which may have no buffer at all
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 4), "    ");
}

TEST(Settings, ReadsTheAdministratorsFile) {
  const struct {
    const char* what;
    const char* text;
    const char* library;
    const char* label;
  } cases[] = {
      {"both", "Library = /usr/lib/x.so\nTokenLabel = Bank key\n", "/usr/lib/x.so", "Bank key"},
      {"case-blind names, CRLF", "library=/a.so\r\ntokenlabel=t\r\n", "/a.so", "t"},
      {"comments and unknown names", "# Library=/no.so\n; x\nColour=red\nLibrary=/yes.so", "/yes.so", ""},
      {"the last line wins", "Library=/one.so\nLibrary=/two.so\n", "/two.so", ""},
      {"a line without '='", "Library /x.so\n", "", ""},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    const Settings s = parseSettings(c.text);
    EXPECT_EQ(s.library.string(), c.library) << c.what;
    EXPECT_EQ(s.tokenLabel, c.label) << c.what;
  }
}

// The token choice and the library's initialisation text: a Slot that is
// no number chooses no token rather than every one.
TEST(Settings, ReadsTheTokenChoiceAndTheInitialisationText) {
  const struct {
    const char* what;
    const char* text;
    long slot;  // -1: none
    bool slotInvalid;
    const char* initArgs;
  } cases[] = {
      {"a slot", "Slot = 2\n", 2, false, ""},
      {"slot zero", "slot=0\n", 0, false, ""},
      {"an empty slot", "Slot =\n", -1, false, ""},
      {"a slot that is no number", "Slot = two\n", -1, true, ""},
      {"a negative slot", "Slot = -1\n", -1, true, ""},
      {"a slot of ten digits", "Slot = 1234567890\n", -1, true, ""},
      {"the text kept whole, its '=' and quotes too",
       "InitArgs = configdir='sql:/var/db' certPrefix='' flags=readOnly\n", -1, false,
       "configdir='sql:/var/db' certPrefix='' flags=readOnly"},
  };
  for (const auto& c : cases) {
    const Settings s = parseSettings(c.text);
    EXPECT_EQ(s.slot ? static_cast<long>(*s.slot) : -1L, c.slot) << c.what;
    EXPECT_EQ(s.slotInvalid, c.slotInvalid) << c.what;
    EXPECT_EQ(s.choosesToken(), c.slot >= 0 || c.slotInvalid) << c.what;
    EXPECT_EQ(s.initArgs, c.initArgs) << c.what;
  }
}

TEST(DnName, ComparesAsNamesNotAsText) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/C=CN/O=Bank/CN=Alice", "CN=Alice,O=Bank,C=CN", true},
      {"CN=Alice, O=Bank, C=CN", "CN=Alice,O=Bank,C=CN", true},
      {"cn=alice,o=BANK,c=cn", "CN=Alice,O=Bank,C=CN", true},
      {"CN=Alice  Li,O=Bank", "CN=Alice Li,O=Bank", true},
      {"CN=A\\,B,O=Bank", "/O=Bank/CN=A,B", true},
      {"CN=A\\7CB", "/CN=A|B", true},
      {"CN=A\\2cB", "/CN=A,B", true},
      {"CN=\\ A\\ ", "/CN=A", true},  // escaped blanks are read, and names compare without them
      {"E=a@b.cn,CN=Alice", "/CN=Alice/emailAddress=a@b.cn", true},
      {"CN=Alice+UID=7,O=Bank", "CN=Alice,UID=7,O=Bank", false},  // one RDN of two values is not two RDNs
      {"CN=Alice+UID=7,O=Bank", "UID=7+CN=Alice,O=Bank", true},
      {"CN=Alice,O=Bank", "O=Bank,CN=Alice", false},
      {"CN=Alice,O=Bank", "CN=Alice", false},
  };
  for (const auto& c : cases) {
    vt::X509NamePtr a = parseDn(c.a), b = parseDn(c.b);
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(X509_NAME_cmp(a.get(), b.get()) == 0, c.same) << c.a << " / " << c.b;
  }
}

TEST(DnName, RefusesWhatIsNoDn) {
  for (const char* text : {"", "   ", "CN", "CN=", "=x", "CN=A,", "CN=A\\", "/CN", "/CN=A/", "NoSuchType=1"})
    EXPECT_FALSE(parseDn(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace p11key
