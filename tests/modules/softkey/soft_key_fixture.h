// A software key over a store in a temporary folder, with a PIN cache of
// its own and a PIN source the test sets.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "soft_key.h"
#include "softkey_status.h"
#include "support/control_fixture.h"

namespace softkey::test {

class SoftKeyTest : public ::testing::Test {
 protected:
  vt::test::TempDir dir;
  KeyStore store{dir.path() / "store"};
  PinCache cache;
  std::optional<std::string> pin;  // what the PIN source answers
  int pinAsked = 0;
  std::string askedFor;  // the media ID and operation of the last question
  SoftKey key{store, cache, [this](const std::string& mediaId, const char* operation) {
                ++pinAsked;
                askedFor = mediaId + " " + operation;
                return pin ? std::optional<vt::SecretText>(std::in_place, pin->data(), pin->size()) : std::nullopt;
              }};

  // New PINs at a small scrypt cost: what the cost is does not change what
  // these tests show, and the module's own cost is shown through its file.
  SoftKeyTest() { key.setNewPinCost({1u << 10, 8, 1}); }

  std::filesystem::path keyDir(const std::string& id) { return store.root() / id; }
  static std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void writeAll(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // A plugged-in key with PIN "123456", not cached.
  void initialised(const std::string& id) {
    ASSERT_EQ(store.plug(id, kDefaultCspName), code::kOk);
    ASSERT_EQ(key.initCard(id, "123456", "123456"), code::kOk);
    cache.clearAll();
  }
};

}  // namespace softkey::test
