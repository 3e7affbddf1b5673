// The PIN: how it is checked, cached per caller, counted and never kept in
// the clear, and what it is derived with.
#include <openssl/evp.h>

#include "key_crypto.h"
#include "key_info.h"
#include "sign_check.h"
#include "soft_key_fixture.h"
#include "test_ca.h"

namespace softkey::test {
namespace {

using PinTest = SoftKeyTest;

int makeRequestOn(SoftKey& key, const std::string& id) {
  std::string text;
  return key.createRequest(id, "CN=a;KEY=EC256", 4096, text);
}
int makeRequest(SoftKey& key) { return makeRequestOn(key, "SK1"); }

TEST_F(PinTest, InitCardCachesThePinForTheProcessUntilCleared) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  ASSERT_EQ(key.initCard("SK1", "123456", "123456"), code::kOk);
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(pinAsked, 0);
  key.clearPin("SK1");
  EXPECT_EQ(makeRequest(key), code::kPinWrong);  // the source has none
  EXPECT_EQ(pinAsked, 1);
  EXPECT_EQ(askedFor, "SK1 CreatePKCS10");  // what a prompt shows the person
  pin = "123456";
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(pinAsked, 2);  // cached again after the right PIN
  key.clearAllPins();
  pin.reset();
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
}

TEST_F(PinTest, AKeyWithoutAPinRefusesWorkThatNeedsOne) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  pin = "123456";
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
}

TEST_F(PinTest, WrongPinsCountDownToALockThatOnlyInitCardLifts) {
  initialised("SK1");
  pin = "999999";
  for (int i = 1; i < kPinTries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(makeRequest(key), code::kPinWrong);
    TokenState state;
    ASSERT_EQ(store.readToken("SK1", state), code::kOk);
    EXPECT_EQ(state.triesLeft, kPinTries - i);
  }
  EXPECT_EQ(makeRequest(key), code::kLocked);
  pin = "123456";
  EXPECT_EQ(makeRequest(key), code::kLocked);  // the right PIN no longer helps
  ASSERT_EQ(key.initCard("SK1", "654321", "654321"), code::kOk);
  EXPECT_EQ(makeRequest(key), code::kOk);
}

TEST_F(PinTest, TheRightPinRestoresTheTries) {
  initialised("SK1");
  pin = "999999";
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
  pin = "123456";
  EXPECT_EQ(makeRequest(key), code::kOk);
  TokenState state;
  ASSERT_EQ(store.readToken("SK1", state), code::kOk);
  EXPECT_EQ(state.triesLeft, kPinTries);
}

TEST_F(PinTest, InitCardRefusesBadPins) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  const struct {
    const char* name;
    std::string pin, again;
  } cases[] = {
      {"texts differ", "123456", "123457"},
      {"too short", "123", "123"},
      {"five bytes", "12345", "12345"},
      {"four digits, as a PIN once could be", "1234", "1234"},
      {"too long", std::string(65, '1'), std::string(65, '1')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key.initCard("SK1", c.pin, c.again), code::kBadArgument);
  }
  TokenState state;
  ASSERT_EQ(store.readToken("SK1", state), code::kOk);
  EXPECT_FALSE(state.hasPin);
}

TEST_F(PinTest, InitCardWipesTheKeyButKeepsItsId) {
  initialised("SK1");
  pin = "123456";
  ASSERT_EQ(makeRequest(key), code::kOk);
  Bytes id;
  ASSERT_EQ(key.idValue("SK1", id), code::kOk);
  ASSERT_EQ(key.initCard("SK1", "567890", "567890"), code::kOk);
  std::vector<KeyObject> objects;
  ASSERT_EQ(store.readObjects("SK1", objects), code::kOk);
  EXPECT_TRUE(objects.empty());
  Bytes again;
  ASSERT_EQ(key.idValue("SK1", again), code::kOk);
  EXPECT_EQ(again, id);
}

TEST_F(PinTest, NeitherThePinNorAPrivateKeyIsStoredInTheClear) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  const std::string secretPin = "PIN-4f8a";
  ASSERT_EQ(key.initCard("SK1", secretPin, secretPin), code::kOk);
  std::string text;
  ASSERT_EQ(key.createRequest("SK1", "CN=a;KEY=EC256", 4096, text), code::kOk);
  std::vector<KeyObject> objects;
  ASSERT_EQ(store.readObjects("SK1", objects), code::kOk);
  ASSERT_EQ(objects.size(), 1u);

  for (const auto& e : std::filesystem::recursive_directory_iterator(store.root())) {
    if (!e.is_regular_file()) continue;
    const std::string file = readAll(e.path());
    EXPECT_EQ(file.find(secretPin), std::string::npos) << e.path();
    EXPECT_EQ(file.find(toHex(reinterpret_cast<const uint8_t*>(secretPin.data()), secretPin.size())),
              std::string::npos);
  }
  // The sealed key opens only under the PIN's sealing key and only for its own object.
  TokenState state;
  ASSERT_EQ(store.readToken("SK1", state), code::kOk);
  Secret right = *cache.get(CallerKey::local(), "SK1", state.pinSalt);
  EXPECT_TRUE(openPrivateKey(objects[0].sealedPrivateKey, right, objects[0].id));
  EXPECT_FALSE(openPrivateKey(objects[0].sealedPrivateKey, right, "0000000000000000"));
  Secret wrong(32);
  EXPECT_FALSE(openPrivateKey(objects[0].sealedPrivateKey, wrong, objects[0].id));
}

TEST_F(PinTest, ACacheEntryOfAnEarlierPinIsDropped) {
  initialised("SK1");
  pin = "123456";
  ASSERT_EQ(makeRequest(key), code::kOk);  // cached
  // Another process initialises the key anew: the cached sealing key belongs to the old PIN.
  PinCache otherProcess;
  SoftKey other(store, otherProcess, [](const std::string&, const char*) { return std::optional<vt::SecretText>(); });
  ASSERT_EQ(other.initCard("SK1", "567890", "567890"), code::kOk);
  pin.reset();
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
}

// An unlock belongs to the caller who made it: another page, or local code,
// is asked again; clearing forgets every caller's.
TEST_F(PinTest, AnUnlockServesOnlyTheCallerWhoMadeIt) {
  initialised("SK1");
  int asked = 0;
  const auto source = [&](const std::string&, const char*) {
    ++asked;
    return std::optional<vt::SecretText>(std::in_place, "123456", std::size_t(6));
  };
  SoftKey bank(store, cache, source, CallerKey::page("https://bank.example"));
  SoftKey forum(store, cache, source, CallerKey::page("https://forum.bank.example"));
  SoftKey local(store, cache, source, CallerKey::local());
  const struct {
    const char* what;
    SoftKey& key;
    int asks;  // the questions so far
  } steps[] = {
      {"the bank unlocks", bank, 1},
      {"the bank again: cached", bank, 1},
      {"another site of the same bank is asked", forum, 2},
      {"local code is asked", local, 3},
      {"the bank still cached", bank, 3},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(makeRequest(s.key), code::kOk) << s.what;
    EXPECT_EQ(asked, s.asks) << s.what;
  }
  bank.clearPin("SK1");  // whichever caller clears, every caller's goes
  for (SoftKey* k : {&bank, &forum, &local}) EXPECT_EQ(makeRequest(*k), code::kOk);
  EXPECT_EQ(asked, 6);
  forum.clearAllPins();
  EXPECT_EQ(makeRequest(bank), code::kOk);
  EXPECT_EQ(asked, 7);
}

// A new PIN is derived with scrypt, and the cost goes into the key's file
// beside the salt: the key opens with the cost it was made with, whatever
// the module's cost for new PINs has become.
TEST_F(PinTest, ThePinIsDerivedWithScryptAtTheCostStoredWithIt) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  const ScryptCost made = {1u << 11, 4, 2};
  key.setNewPinCost(made);
  ASSERT_EQ(key.initCard("SK1", "246810", "246810"), code::kOk);
  const std::string file = readAll(keyDir("SK1") / "token.txt");
  for (const char* line : {"pin.kdf=scrypt\n", "pin.scrypt.n=2048\n", "pin.scrypt.r=4\n", "pin.scrypt.p=2\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
  EXPECT_EQ(file.find("pin.iterations"), std::string::npos) << file;

  // The verifier is scrypt's own output for that PIN, salt and cost.
  TokenState state;
  ASSERT_EQ(store.readToken("SK1", state), code::kOk);
  uint8_t out[64];
  ASSERT_EQ(EVP_PBE_scrypt("246810", 6, state.pinSalt.data(), state.pinSalt.size(), made.n, made.r, made.p,
                           64u << 20, out, sizeof out),
            1);
  EXPECT_EQ(Bytes(out, out + 32), state.pinVerifier);

  key.setNewPinCost(kScryptCost);
  cache.clearAll();
  pin = "246810";
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(pinAsked, 1);
}

// A store the earlier module wrote (PBKDF2, a four-digit PIN, a key pair):
// it opens with its PIN, a wrong one costs a try and keeps its form, and the
// key moves to scrypt when its PIN is next set.
TEST_F(PinTest, AStoreOfTheEarlierFormOpensAndMovesToScryptAtItsNextPin) {
  const std::filesystem::path fixture = std::filesystem::path(VT_SOURCE_DIR) / "tests/modules/softkey/pbkdf2_store";
  std::filesystem::create_directories(store.root());
  std::filesystem::copy(fixture / "OLD4PIN", keyDir("OLD4PIN"), std::filesystem::copy_options::recursive);
  const std::string request = readAll(fixture / "request.pem");
  const Bytes info = keyInfoFor({request});
  const uint8_t random[4] = {1, 2, 3, 4};
  Bytes message(random, random + 4);
  message.insert(message.end(), info.begin(), info.end());
  const auto sign = [&](Bytes& value) {
    std::size_t size = 0;
    return key.signValue("OLD4PIN", random, info, false, value, size);
  };

  pin = "9999";
  Bytes value;
  EXPECT_EQ(sign(value), code::kPinWrong);
  TokenState state;
  ASSERT_EQ(store.readToken("OLD4PIN", state), code::kOk);
  EXPECT_EQ(state.pinKdf, PinKdf::Pbkdf2);
  EXPECT_EQ(state.triesLeft, kPinTries - 1);
  EXPECT_NE(readAll(keyDir("OLD4PIN") / "token.txt").find("pin.iterations=100000\n"), std::string::npos);

  pin = "1234";
  ASSERT_EQ(sign(value), code::kOk);
  X509ReqPtr req = readRequest(request);
  ASSERT_TRUE(req);
  EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(req.get()), message, value.data(), value.size()));

  ASSERT_EQ(key.initCard("OLD4PIN", "135790", "135790"), code::kOk);
  ASSERT_EQ(store.readToken("OLD4PIN", state), code::kOk);
  EXPECT_EQ(state.pinKdf, PinKdf::Scrypt);
  const std::string file = readAll(keyDir("OLD4PIN") / "token.txt");
  EXPECT_NE(file.find("pin.kdf=scrypt\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("pin.iterations"), std::string::npos) << file;
  cache.clearAll();
  pin = "135790";
  EXPECT_EQ(makeRequestOn(key, "OLD4PIN"), code::kOk);
}

}  // namespace
}  // namespace softkey::test
