// Changes of several key pairs at once: what the next taker of the key's
// lock makes of a change a crash interrupted, the journal's format, and the
// lock between threads.
#include <atomic>
#include <chrono>
#include <thread>

#include "soft_key_fixture.h"
#include "store_records.h"

namespace softkey::test {
namespace {

class StoreCommitTest : public SoftKeyTest {
 protected:
  static KeyObject pair(const char* id, const char* subject) {
    KeyObject o;
    o.id = id;
    o.seq = id[15] - '0';
    o.kind = "EC256";
    o.requestSubject = subject;
    o.publicKey = Bytes(91, 0x30);
    o.sealedPrivateKey = Bytes(60, 0x5A);
    return o;
  }
  std::filesystem::path objects() { return keyDir("SK1") / "objects"; }
  void put(const KeyObject& o, const char* suffix) { writeAll(objects() / (o.id + suffix), objectText(o)); }
  // "id=subject" of each key pair, in creation order; or the error code.
  std::string view() {
    KeyStore reader(store.root());
    std::vector<KeyObject> all;
    if (const int c = reader.readObjects("SK1", all); c != code::kOk) return std::to_string(c);
    std::string text;
    for (const auto& o : all) text += o.id.substr(15) + "=" + o.requestSubject + " ";
    return text;
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(objects())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  const KeyObject old1 = pair("0000000000000001", "CN=old"), old2 = pair("0000000000000002", "CN=old");
  const KeyObject new1 = pair("0000000000000001", "CN=new"), new2 = pair("0000000000000002", "CN=new");
};

TEST_F(StoreCommitTest, AnInterruptedChangeIsFinishedWhenCommittedAndDroppedOtherwise) {
  const std::string journalBoth = "vartok-softkey-commit 1\nremove=\nwrite=0000000000000001,0000000000000002\n";
  const struct {
    const char* name;
    std::function<void()> leftBehind;  // the disk as a killed writer left it
    std::string seen;
    std::vector<std::string> files;  // the folder once the reader has been
  } cases[] = {
      {"new files written, no journal",
       [&] { put(new1, ".obj.new"), put(new2, ".obj.new"); },
       "1=CN=old 2=CN=old ",
       {"0000000000000001.obj", "0000000000000002.obj"}},
      {"journal written, nothing put in place",
       [&] { put(new1, ".obj.new"), put(new2, ".obj.new"), writeAll(objects() / "commit.txt", journalBoth); },
       "1=CN=new 2=CN=new ",
       {"0000000000000001.obj", "0000000000000002.obj"}},
      {"journal written, one file put in place",
       [&] { put(new1, ".obj"), put(new2, ".obj.new"), writeAll(objects() / "commit.txt", journalBoth); },
       "1=CN=new 2=CN=new ",
       {"0000000000000001.obj", "0000000000000002.obj"}},
      {"every file in place, journal left",
       [&] { put(new1, ".obj"), put(new2, ".obj"), writeAll(objects() / "commit.txt", journalBoth); },
       "1=CN=new 2=CN=new ",
       {"0000000000000001.obj", "0000000000000002.obj"}},
      {"a write and a removal, journal written",
       [&] {
         put(new1, ".obj.new");
         writeAll(objects() / "commit.txt",
                  "vartok-softkey-commit 1\nremove=0000000000000002\nwrite=0000000000000001\n");
       },
       "1=CN=new ",
       {"0000000000000001.obj"}},
      {"a journal naming a path, not a key pair",
       [&] {
         put(new1, ".obj.new");
         writeAll(objects() / "commit.txt", "vartok-softkey-commit 1\nremove=../../token.txt\nwrite=\n");
       },
       "-302",
       {"0000000000000001.obj", "0000000000000001.obj.new", "0000000000000002.obj", "commit.txt"}},
  };
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(objects());
    std::filesystem::create_directories(objects());
    put(old1, ".obj"), put(old2, ".obj");
    c.leftBehind();
    EXPECT_EQ(view(), c.seen);
    EXPECT_EQ(files(), c.files);
    EXPECT_TRUE(std::filesystem::exists(keyDir("SK1") / "token.txt"));
  }
}

TEST_F(StoreCommitTest, InitCardStartsAKeyWithAJournalThatCannotBeReadOver) {
  initialised("SK1");
  put(old1, ".obj");
  writeAll(objects() / "commit.txt", "vartok-softkey-commit 1\nwrite=cut sho");
  ASSERT_EQ(view(), "-302");
  ASSERT_EQ(key.initCard("SK1", "567890", "567890"), code::kOk);
  EXPECT_EQ(view(), "");
  EXPECT_EQ(files(), std::vector<std::string>{});
  pin = "567890";
  std::string request;
  EXPECT_EQ(key.createRequest("SK1", "CN=a;KEY=EC256", 4096, request), code::kOk);
}

TEST_F(StoreCommitTest, ACommitReplacesTheSetAndLeavesOnlyItsFiles) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  ASSERT_EQ(store.commitObjects("SK1", {old1, old2}, {}), code::kOk);
  std::vector<std::string> steps;
  store.onCommitStep = [&](const char* s) { steps.push_back(s); };
  ASSERT_EQ(store.commitObjects("SK1", {new1}, {old2.id}), code::kOk);
  EXPECT_EQ(steps, (std::vector<std::string>{"object written", "journal written", "object replaced", "object removed",
                                             "journal removed"}));
  EXPECT_EQ(view(), "1=CN=new ");
  EXPECT_EQ(files(), std::vector<std::string>{"0000000000000001.obj"});
  // An ID that is not one is refused before anything is written.
  EXPECT_EQ(store.commitObjects("SK1", {new2}, {"../token"}), code::kStoreWrite);
  EXPECT_EQ(view(), "1=CN=new ");
}

TEST(StoreCommitText, JournalsRoundTripAndNameOnlyKeyPairs) {
  ObjectCommit c{{"00000000000000aa", "00000000000000bb"}, {"00000000000000cc"}};
  ObjectCommit back;
  ASSERT_TRUE(readCommitText(commitText(c), back));
  EXPECT_EQ(back.writes, c.writes);
  EXPECT_EQ(back.removes, c.removes);
  const struct {
    const char* name;
    const char* text;
  } refused[] = {
      {"a path", "vartok-softkey-commit 1\nremove=\nwrite=../0000000000000a\n"},
      {"upper-case digits", "vartok-softkey-commit 1\nremove=\nwrite=00000000000000AA\n"},
      {"an ID twice", "vartok-softkey-commit 1\nremove=\nwrite=00000000000000aa,00000000000000aa\n"},
      {"written and removed", "vartok-softkey-commit 1\nremove=00000000000000aa\nwrite=00000000000000aa\n"},
      {"an empty item", "vartok-softkey-commit 1\nremove=\nwrite=00000000000000aa,\n"},
      {"a list missing", "vartok-softkey-commit 1\nwrite=00000000000000aa\n"},
      {"a field more", "vartok-softkey-commit 1\nextra=1\nremove=\nwrite=\n"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(readCommitText(r.text, back));
  }
}

TEST_F(StoreCommitTest, ThreadsTakeTurnsOnAKey) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  std::atomic<bool> holding{false};
  std::string seenByOther;
  std::thread other;
  {
    const auto lock = store.lockKey("SK1");
    ASSERT_TRUE(lock.held());
    other = std::thread([&] {
      while (!holding) std::this_thread::yield();
      KeyStore own(store.root());
      const auto second = own.lockKey("SK1");  // waits for the first thread's
      seenByOther = view();
    });
    holding = true;
    // Gives the other thread every chance to run early; it must wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(store.commitObjects("SK1", {old1, old2}, {}), code::kOk);
  }
  other.join();
  EXPECT_EQ(seenByOther, "1=CN=old 2=CN=old ");
}

}  // namespace
}  // namespace softkey::test
