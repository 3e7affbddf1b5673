// The key's PIN: never stored, only a salted PBKDF2-HMAC-SHA256 of it. Its
// 64-byte output is split in two: the first half is kept in token.txt to
// check a PIN, the second half (the sealing key) encrypts the private keys
// and is what the PIN cache holds, in process memory only.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "key_store.h"

namespace softkey {

constexpr int kPinTries = 5;             // wrong PINs in a row before the key locks
constexpr int kPinIterations = 100000;   // PBKDF2 rounds for a new PIN
constexpr std::size_t kPinMinBytes = 4;
constexpr std::size_t kPinMaxBytes = 64;

bool validPin(std::string_view pin);

// Gives `state` a new PIN (fresh salt, full tries) and returns its sealing key.
Secret setPin(TokenState& state, std::string_view pin);

// The sealing keys of the keys whose PIN has been given, per media ID and
// bound to the salt of the PIN they came from (a key initialised anew by
// another process drops out). Thread-safe.
class PinCache {
 public:
  void put(const std::string& mediaId, const Bytes& salt, const Secret& sealingKey);
  std::optional<Secret> get(const std::string& mediaId, const Bytes& salt);
  void clear(const std::string& mediaId);
  void clearAll();

 private:
  struct Entry {
    Bytes salt;
    Secret key;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

PinCache& processPinCache();

// Where a PIN comes from when none is cached, asked for the key and the
// operation that needs it; nullopt when there is none.
using PinSource = std::function<std::optional<vt::SecretText>(const std::string& mediaId, const char* operation)>;

// The sealing key of a plugged-in key: from the cache, or else from the PIN
// source, checked against the verifier. A wrong PIN costs one try (written
// to the store before the answer); a right one restores the tries and is
// cached. 0, -200 (wrong, none to be had, or the key has no PIN), -221
// (locked), -352.
int unlockKey(KeyStore& store, TokenState& state, PinCache& cache, const PinSource& source, const char* operation,
              Secret& sealingKey);

}  // namespace softkey
