// The store shared by processes: copies of this program, started by the
// tests below, work on one key at once or are killed half way through a
// write; the key's lock and its all-or-none commits must keep every reader's
// view whole. Native only (the test starts and kills processes).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "soft_key.h"
#include "softkey_status.h"
#include "support/control_fixture.h"
#include "test_ca.h"

extern char** environ;

namespace softkey::test {
namespace {

constexpr const char* kKey = "SK1";
constexpr int kPairs = 3;  // key pairs on the key, each given a certificate by every set
constexpr long kSerialA = 100, kSerialB = 200;

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long serialOf(const Bytes& der) {
  const unsigned char* p = der.data();
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  return cert ? ASN1_INTEGER_get(X509_get0_serialNumber(cert.get())) : -1;
}

// Which set the key's certificates are of: kSerialA, kSerialB, 0 for none
// yet; -1 for a mix, or for anything that cannot be read.
long setOnKey(KeyStore& store) {
  std::vector<KeyObject> objects;
  if (store.readObjects(kKey, objects) != code::kOk) return -1;
  std::set<long> sets;
  int certified = 0;
  for (const KeyObject& o : objects) {
    if (o.certificate.empty()) continue;
    ++certified;
    sets.insert(serialOf(o.certificate) / 100 * 100);
  }
  if (certified == 0) return 0;
  if (certified != kPairs || sets.size() != 1) return -1;
  return *sets.begin();
}

// A process working on the store, as the module in a page would.
struct Worker {
  KeyStore store;
  PinCache cache;
  SoftKey key{store, cache, [](const std::string&, const char*) {
                return std::optional<vt::SecretText>(std::in_place, "123456", std::size_t(6));
              }};
  explicit Worker(const std::string& root) : store(root) {}
};

// --- what the started copies do ------------------------------------------------

// writers STORE ROUNDS SET-A SET-B: each round writes one set, checks the key
// holds one set whole, and makes a request (a key pair placed in the order).
int writer(const std::string& root, int rounds, const std::string& setA, const std::string& setB) {
  Worker w(root);
  for (int i = 0; i < rounds; ++i) {
    const int c = w.key.writeCertificates(kKey, i % 2 ? readAll(setB) : readAll(setA));
    if (c != code::kOk && c != code::kCertAgain) {  // -353: the other writer has just written the same set
      std::fprintf(stderr, "round %d: WritePKCS7 gave %d\n", i, c);
      return 1;
    }
    if (const long set = setOnKey(w.store); set != kSerialA && set != kSerialB) {
      std::fprintf(stderr, "round %d: the key's certificates are not one set (%ld)\n", i, set);
      return 2;
    }
    std::string request;
    if (const int r = w.key.createRequest(kKey, "CN=Round;KEY=EC256", 4096, request); r != code::kOk) {
      std::fprintf(stderr, "round %d: CreatePKCS10 gave %d\n", i, r);
      return 3;
    }
  }
  return 0;
}

// killed STORE STEP SET: writes the set, killing itself after commit step STEP.
int killed(const std::string& root, int stopAt, const std::string& set) {
  Worker w(root);
  int steps = 0;
  w.store.onCommitStep = [&](const char*) {
    if (++steps == stopAt) ::kill(::getpid(), SIGKILL);
  };
  return w.key.writeCertificates(kKey, readAll(set)) == code::kOk ? 0 : 1;
}

int child(int argc, char** argv) {
  const std::string role = argv[2];
  if (role == "writer" && argc == 7) return writer(argv[3], std::stoi(argv[4]), argv[5], argv[6]);
  if (role == "killed" && argc == 6) return killed(argv[3], std::stoi(argv[4]), argv[5]);
  return 99;
}

// --- the tests ----------------------------------------------------------------------

pid_t start(const std::vector<std::string>& args) {
  std::vector<std::string> all{"/proc/self/exe", "--child"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A key with PIN 1234 and three key pairs, and two sets of certificates for
// them from one CA (serials 100... and 200...), each a "||"-joined text.
class StoreProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Worker w(root.string());
    ASSERT_EQ(w.store.plug(kKey, kDefaultCspName), code::kOk);
    ASSERT_EQ(w.key.initCard(kKey, "123456", "123456"), code::kOk);
    TestCa ca;
    std::string a, b;
    for (int i = 0; i < kPairs; ++i) {
      std::string request;
      ASSERT_EQ(w.key.createRequest(kKey, "CN=Holder " + std::to_string(i) + ";KEY=EC256", 4096, request), code::kOk);
      a += (i ? "||" : "") + certificateText(ca.issue(request, kSerialA + i).get());
      b += (i ? "||" : "") + certificateText(ca.issue(request, kSerialB + i).get());
    }
    std::ofstream(setA) << a;
    std::ofstream(setB) << b;
  }
  vt::test::TempDir dir;
  const std::filesystem::path root = dir.path() / "store";
  const std::filesystem::path setA = dir.path() / "set-a.txt", setB = dir.path() / "set-b.txt";
};

TEST_F(StoreProcessesTest, TwoProcessesWritingOneKeyAtOnceLeaveItWhole) {
  constexpr int kRounds = 40;
  const pid_t one = start({"writer", root.string(), std::to_string(kRounds), setA.string(), setB.string()});
  const pid_t two = start({"writer", root.string(), std::to_string(kRounds), setB.string(), setA.string()});
  ASSERT_GT(one, 0);
  ASSERT_GT(two, 0);
  for (pid_t pid : {one, two}) {
    const int status = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed (status " << status << ")";
  }
  KeyStore store(root);
  EXPECT_NE(setOnKey(store), -1);
  // Every request found its own place: no two key pairs share one.
  std::vector<KeyObject> objects;
  ASSERT_EQ(store.readObjects(kKey, objects), code::kOk);
  ASSERT_EQ(objects.size(), std::size_t(kPairs + 2 * kRounds));
  std::set<long> seqs;
  for (const KeyObject& o : objects) seqs.insert(o.seq);
  EXPECT_EQ(seqs.size(), objects.size());
}

TEST_F(StoreProcessesTest, AWriteKilledAtAnyStepLeavesTheOldSetOrTheNew) {
  Worker w(root.string());
  ASSERT_EQ(w.key.writeCertificates(kKey, readAll(setA)), code::kOk);
  // Steps: each new file written (3), the journal (the commit), each file put
  // in place (3), the journal removed. Past the last one the writer finishes.
  const int kCommitStep = kPairs + 1;
  int stopAt = 1;
  for (;; ++stopAt) {
    SCOPED_TRACE("killed after commit step " + std::to_string(stopAt));
    ASSERT_LT(stopAt, 20) << "the writer never finished";
    const int status = waitFor(start({"killed", root.string(), std::to_string(stopAt), setB.string()}));
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    KeyStore reader(root);
    EXPECT_EQ(setOnKey(reader), stopAt < kCommitStep ? kSerialA : kSerialB);
    // The next taker of the lock tidied up: no journal, no half-placed files.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root / kKey / "objects"))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), std::size_t(kPairs)) << ::testing::PrintToString(names);
    if (setOnKey(reader) == kSerialB) {
      ASSERT_EQ(w.key.writeCertificates(kKey, readAll(setA)), code::kOk);
    }
  }
  EXPECT_EQ(stopAt, 2 * kPairs + 3) << "every step was tried";
  KeyStore reader(root);
  EXPECT_EQ(setOnKey(reader), kSerialB);
}

}  // namespace
}  // namespace softkey::test

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return softkey::test::child(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
