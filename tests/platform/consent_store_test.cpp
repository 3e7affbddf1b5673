// The person's answers as they are kept: the Linux file's text, and the
// registry form (HKCU) over an in-memory registry, so it runs everywhere.
#include <gtest/gtest.h>

#include "platform/consent_file.h"
#include "platform/consent_store.h"
#include "platform/memory_registry.h"
#include "platform/registry.h"

namespace vt {
namespace {

TEST(ConsentFile, ReadsItsOwnFormAndRefusesAnythingElseWhole) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::size_t entries;
  };
  const Case cases[] = {
      {"empty", "", true, 0},
      {"comments and blank lines", "# answers\n\n", true, 0},
      {"both answers", "allow https://bank.example\ndeny https://forum.example:8443\n", true, 2},
      {"no final line break: cut short", "allow https://bank.example", false, 0},
      {"an unknown word", "maybe https://bank.example\n", false, 0},
      {"a word in another case", "Allow https://bank.example\n", false, 0},
      {"two blanks", "allow  https://bank.example\n", false, 0},
      {"a blank in the site", "allow https://bank.example x\n", false, 0},
      {"a control character", "allow https://bank.example\r\n", false, 0},
      {"no site", "allow \n", false, 0},
      {"one site twice", "allow https://a.example\ndeny https://a.example\n", false, 0},
      {"too long", std::string(kMaxConsentFileBytes + 1, '#'), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ConsentEntry> entries{{"stale", ConsentRecord::Allow}};
    EXPECT_EQ(parseConsentFile(c.text, entries), c.ok);
    EXPECT_EQ(entries.size(), c.ok ? c.entries : entries.size());
  }
}

TEST(ConsentFile, WritesWhatItReads) {
  const std::vector<ConsentEntry> entries{{"https://bank.example", ConsentRecord::Allow},
                                          {"http://localhost:8080", ConsentRecord::Deny}};
  std::vector<ConsentEntry> back;
  ASSERT_TRUE(parseConsentFile(formatConsentFile(entries), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].origin, "https://bank.example");
  EXPECT_EQ(back[0].answer, ConsentRecord::Allow);
  EXPECT_EQ(back[1].origin, "http://localhost:8080");
  EXPECT_EQ(back[1].answer, ConsentRecord::Deny);
}

// The same behaviour every store must have, here over the registry form.
TEST(RegistryConsentStore, RemembersListsAndWithdraws) {
  MemoryRegistry registry;
  RegistryConsentStore store(registry);
  std::optional<ConsentRecord> answer;
  ASSERT_TRUE(store.lookup("https://bank.example", answer));
  EXPECT_FALSE(answer) << "no key yet: no answer";
  ASSERT_TRUE(store.remember("https://bank.example", ConsentRecord::Allow));
  ASSERT_TRUE(store.remember("https://forum.example", ConsentRecord::Deny));
  ASSERT_TRUE(store.remember("https://bank.example", ConsentRecord::Deny)) << "a new answer replaces the old";
  ASSERT_TRUE(store.lookup("https://bank.example", answer));
  EXPECT_EQ(answer, ConsentRecord::Deny);
  std::u16string data;
  ASSERT_TRUE(readString(registry, Hive::CurrentUser, u"Software\\Orvane\\VartokConsent", u"https://forum.example", data));
  EXPECT_EQ(data, u"deny") << "a value named by the site, its data the answer";
  std::vector<ConsentEntry> entries;
  ASSERT_TRUE(store.list(entries));
  EXPECT_EQ(entries.size(), 2u);

  bool found = false;
  ASSERT_TRUE(store.revoke("https://bank.example", found));
  EXPECT_TRUE(found);
  ASSERT_TRUE(store.revoke("https://bank.example", found));
  EXPECT_FALSE(found);
  ASSERT_TRUE(store.lookup("https://bank.example", answer));
  EXPECT_FALSE(answer);
}

TEST(RegistryConsentStore, AValueThatIsNoAnswerCannotBeRead) {
  MemoryRegistry registry;
  RegistryConsentStore store(registry);
  const std::u16string key = u"Software\\Orvane\\VartokConsent";
  ASSERT_EQ(writeString(registry, Hive::CurrentUser, key, u"https://bank.example", u"yes"), kRegOk);
  ASSERT_EQ(writeDword(registry, Hive::CurrentUser, key, u"https://dword.example", 1), kRegOk);
  std::optional<ConsentRecord> answer;
  EXPECT_FALSE(store.lookup("https://bank.example", answer));
  EXPECT_FALSE(store.lookup("https://dword.example", answer));
  EXPECT_FALSE(answer);
  std::vector<ConsentEntry> entries;
  EXPECT_FALSE(store.list(entries));
  EXPECT_FALSE(store.lastError().empty());
  EXPECT_TRUE(store.lookup("https://other.example", answer)) << "another site's value does not matter";
  std::unique_ptr<RegKey> machine;
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, key, RegAccess::QueryValue, machine), kRegNotFound)
      << "nothing under HKLM: the answers are the person's";
}

}  // namespace
}  // namespace vt
