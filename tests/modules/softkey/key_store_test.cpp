// The store: plugging keys in and out, media IDs, and corrupt files.
#include "soft_key_fixture.h"

namespace softkey::test {
namespace {

class KeyStoreTest : public SoftKeyTest {
 protected:
  // Key "SK1" with PIN "123456" and one key pair, whose file `object` is in `objects`.
  void withOneKeyPair() {
    initialised("SK1");
    pin = "123456";
    std::string text;
    ASSERT_EQ(key.createRequest("SK1", "CN=a;KEY=EC256", 4096, text), code::kOk);
    objects = keyDir("SK1") / "objects";
    object = std::filesystem::directory_iterator(objects)->path();
  }
  std::filesystem::path objects, object;
};

TEST_F(KeyStoreTest, PluggedKeysAreListedSortedAndCounted) {
  EXPECT_EQ(key.mediaIds(), "");
  EXPECT_EQ(key.keyCount(), 0);
  ASSERT_EQ(store.plug("SK-B", kDefaultCspName), code::kOk);
  ASSERT_EQ(store.plug("SK-A", "Other CSP"), code::kOk);
  EXPECT_EQ(key.mediaIds(), "SK-A|SK-B");
  EXPECT_EQ(key.keyCount(), 2);
  EXPECT_EQ(key.cspName(), "Other CSP");  // the first key's
}

TEST_F(KeyStoreTest, AnUnpluggedKeyKeepsItsContentsAndIdUntilPluggedBack) {
  initialised("SK1");
  Bytes id;
  ASSERT_EQ(key.idValue("SK1", id), code::kOk);
  EXPECT_EQ(id.size(), 16u);
  ASSERT_EQ(store.unplug("SK1"), code::kOk);
  EXPECT_EQ(key.mediaIds(), "");
  Bytes none;
  EXPECT_EQ(key.idValue("SK1", none), code::kNoKey);
  ASSERT_EQ(store.plug("SK1", "ignored for a known key"), code::kOk);
  Bytes again;
  ASSERT_EQ(key.idValue("SK1", again), code::kOk);
  EXPECT_EQ(again, id);
  TokenState state;
  ASSERT_EQ(store.readToken("SK1", state), code::kOk);
  EXPECT_TRUE(state.hasPin);
  EXPECT_EQ(state.csp, kDefaultCspName);
}

TEST_F(KeyStoreTest, WipeDestroysAKeyPluggedOrNot) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  ASSERT_EQ(store.plug("SK2", kDefaultCspName), code::kOk);
  ASSERT_EQ(store.unplug("SK2"), code::kOk);
  EXPECT_EQ(store.wipe("SK1"), code::kOk);
  EXPECT_EQ(store.wipe("SK2"), code::kOk);
  EXPECT_EQ(store.wipe("SK2"), code::kNoKey);
  EXPECT_TRUE(store.plugged().empty());
  EXPECT_TRUE(store.unplugged().empty());
}

TEST_F(KeyStoreTest, MediaIdsThatCouldLeaveTheStoreAreRefused) {
  const char* bad[] = {"", "..", ".unplugged", "a/b", "a\\b", "C:", "a b", "123456789012345678901234567890123"};
  for (const char* id : bad) {
    SCOPED_TRACE(id);
    EXPECT_EQ(store.plug(id, kDefaultCspName), code::kBadArgument);
    Bytes out;
    EXPECT_EQ(key.idValue(id, out), code::kNoKey);
    EXPECT_EQ(key.initCard(id, "123456", "123456"), code::kNoKey);
  }
  EXPECT_TRUE(KeyStore::validMediaId("Ab_9-z"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b"));
}

TEST_F(KeyStoreTest, UnknownKeysAnswerNoKey) {
  std::string out;
  EXPECT_EQ(key.certDns("NOPE", out), code::kNoKey);
  int removed = 0;
  EXPECT_EQ(key.deleteByDn("NOPE", "CN=a", removed), code::kNoKey);
  EXPECT_EQ(key.writeCertificates("NOPE", "AAAA"), code::kNoKey);
  EXPECT_EQ(key.createRequest("NOPE", "CN=a", 4096, out), code::kNoKey);
}

TEST_F(KeyStoreTest, CorruptFilesAreReportedAndLeftAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(withOneKeyPair());
  std::string text;
  const std::string good = readAll(object);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"public key not base64", std::string(good).replace(good.find("public=") + 7, 4, "!!!!")},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(object, c.text);
    std::string dns;
    EXPECT_EQ(key.certDns("SK1", dns), code::kStoreRead);
    EXPECT_EQ(key.createRequest("SK1", "CN=b;KEY=EC256", 4096, text), code::kStoreRead);
    EXPECT_EQ(readAll(object), c.text);  // not rewritten
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(objects), {}), 1);
  }

  writeAll(keyDir("SK1") / "token.txt", "vartok-softkey-token 1\nid=zz\n");
  Bytes id;
  EXPECT_EQ(key.idValue("SK1", id), code::kStoreRead);
  EXPECT_EQ(key.cspName(), kDefaultCspName);
}

TEST_F(KeyStoreTest, AKeyPairTheStoreCouldNotReadBackIsNotWritten) {
  ASSERT_NO_FATAL_FAILURE(withOneKeyPair());
  // The last place in the creation order a file can hold: the next key pair has none.
  std::string file = readAll(object);
  ASSERT_NE(file.find("\nseq=1\n"), std::string::npos) << file;
  writeAll(object, file.replace(file.find("\nseq=1\n"), 7, "\nseq=999999999\n"));
  std::string dns, text;
  ASSERT_EQ(key.certDns("SK1", dns), code::kOk);
  EXPECT_EQ(key.createRequest("SK1", "CN=b;KEY=EC256", 4096, text), code::kStoreWrite);
  EXPECT_EQ(key.certDns("SK1", dns), code::kOk);  // the key still reads
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(objects), {}), 1);
}

TEST_F(KeyStoreTest, LeftoversOfAnInterruptedWriteAreNotObjects) {
  initialised("SK1");
  writeAll(keyDir("SK1") / "objects" / "0123456789abcdef.obj.tmp-1a2b", "half a file");
  std::string dns = "unset";
  EXPECT_EQ(key.certDns("SK1", dns), code::kOk);
  EXPECT_EQ(dns, "");
}

TEST_F(KeyStoreTest, ATokenFileIsReplacedWholeLeavingNoTemporaryFiles) {
  initialised("SK1");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(key.initCard("SK1", "567890", "567890"), code::kOk);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(keyDir("SK1"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"objects", "token.txt"}));
}

}  // namespace
}  // namespace softkey::test
