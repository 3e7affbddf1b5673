// The PIN: how it is checked, cached, counted and never kept in the clear.
#include "key_crypto.h"
#include "soft_key_fixture.h"

namespace softkey::test {
namespace {

using PinTest = SoftKeyTest;

int makeRequest(SoftKey& key) {
  std::string text;
  return key.createRequest("SK1", "CN=a;KEY=EC256", 4096, text);
}

TEST_F(PinTest, InitCardCachesThePinForTheProcessUntilCleared) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  ASSERT_EQ(key.initCard("SK1", "1234", "1234"), code::kOk);
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(pinAsked, 0);
  key.clearPin("SK1");
  EXPECT_EQ(makeRequest(key), code::kPinWrong);  // the source has none
  EXPECT_EQ(pinAsked, 1);
  EXPECT_EQ(askedFor, "SK1 CreatePKCS10");  // what a prompt shows the person
  pin = "1234";
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(makeRequest(key), code::kOk);
  EXPECT_EQ(pinAsked, 2);  // cached again after the right PIN
  key.clearAllPins();
  pin.reset();
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
}

TEST_F(PinTest, AKeyWithoutAPinRefusesWorkThatNeedsOne) {
  ASSERT_EQ(store.plug("SK1", kDefaultCspName), code::kOk);
  pin = "1234";
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
}

TEST_F(PinTest, WrongPinsCountDownToALockThatOnlyInitCardLifts) {
  initialised("SK1");
  pin = "9999";
  for (int i = 1; i < kPinTries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(makeRequest(key), code::kPinWrong);
    TokenState state;
    ASSERT_EQ(store.readToken("SK1", state), code::kOk);
    EXPECT_EQ(state.triesLeft, kPinTries - i);
  }
  EXPECT_EQ(makeRequest(key), code::kLocked);
  pin = "1234";
  EXPECT_EQ(makeRequest(key), code::kLocked);  // the right PIN no longer helps
  ASSERT_EQ(key.initCard("SK1", "4321", "4321"), code::kOk);
  EXPECT_EQ(makeRequest(key), code::kOk);
}

TEST_F(PinTest, TheRightPinRestoresTheTries) {
  initialised("SK1");
  pin = "9999";
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
  pin = "1234";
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
      {"texts differ", "1234", "1235"},
      {"too short", "123", "123"},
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
  pin = "1234";
  ASSERT_EQ(makeRequest(key), code::kOk);
  Bytes id;
  ASSERT_EQ(key.idValue("SK1", id), code::kOk);
  ASSERT_EQ(key.initCard("SK1", "5678", "5678"), code::kOk);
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
  Secret right = *cache.get("SK1", state.pinSalt);
  EXPECT_TRUE(openPrivateKey(objects[0].sealedPrivateKey, right, objects[0].id));
  EXPECT_FALSE(openPrivateKey(objects[0].sealedPrivateKey, right, "0000000000000000"));
  Secret wrong(32);
  EXPECT_FALSE(openPrivateKey(objects[0].sealedPrivateKey, wrong, objects[0].id));
}

TEST_F(PinTest, ACacheEntryOfAnEarlierPinIsDropped) {
  initialised("SK1");
  pin = "1234";
  ASSERT_EQ(makeRequest(key), code::kOk);  // cached
  // Another process initialises the key anew: the cached sealing key belongs to the old PIN.
  PinCache otherProcess;
  SoftKey other(store, otherProcess, [](const std::string&, const char*) { return std::optional<vt::SecretText>(); });
  ASSERT_EQ(other.initCard("SK1", "5678", "5678"), code::kOk);
  pin.reset();
  EXPECT_EQ(makeRequest(key), code::kPinWrong);
}

}  // namespace
}  // namespace softkey::test
