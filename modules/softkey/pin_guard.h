// The key's PIN: never stored, only a salted, deliberately slow derivation
// of it (scrypt; PBKDF2-HMAC-SHA256 for PINs set by an earlier module). Its
// 64-byte output is split in two: the first half is kept in token.txt to
// check a PIN, the second half (the sealing key) encrypts the private keys
// and is what the PIN cache holds, in process memory only.
//
// The tries counter lives in the same user-writable file: it stops a page
// or a program guessing through the module, never someone with a copy of
// the file. Against that only the PIN's length and scrypt's cost help.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bytes.h"
#include "caller_key.h"
#include "key_store.h"

namespace softkey {

constexpr int kPinTries = 5;             // wrong PINs in a row before the key locks
// A new PIN's scrypt cost: 64 MiB and over a tenth of a second a try
// (bench/softkey_pin_bench.cpp measures it).
constexpr ScryptCost kScryptCost = {1u << 16, 8, 1};
constexpr std::size_t kPinMinBytes = 6;  // a new PIN; one set earlier is taken at any length
constexpr std::size_t kPinMaxBytes = 64;

// Whether `pin` may become a key's PIN: 6 to 64 bytes, no NUL.
bool validPin(std::string_view pin);

// Gives `state` a new PIN (fresh salt, scrypt at `cost`, full tries) and
// returns its sealing key. A key that had a PBKDF2 PIN moves to scrypt here.
Secret setPin(TokenState& state, std::string_view pin, const ScryptCost& cost = kScryptCost);

// The verifier and sealing key `pin` gives under the state's stored KDF and
// parameters. Throws std::runtime_error when the KDF fails.
std::pair<Secret, Secret> derivePin(std::string_view pin, const TokenState& state);

// Who a cached unlock belongs to: a page's origin, or local code. An unlock
// one caller made serves no other.
using vtmod::CallerKey;

// The sealing keys of the keys whose PIN has been given, per caller and
// media ID, bound to the salt of the PIN they came from (a key initialised
// anew by another process drops out). Thread-safe.
class PinCache {
 public:
  void put(const CallerKey& caller, const std::string& mediaId, const Bytes& salt, const Secret& sealingKey);
  std::optional<Secret> get(const CallerKey& caller, const std::string& mediaId, const Bytes& salt);
  void clear(const std::string& mediaId);  // for every caller
  void clearAll();

 private:
  struct Entry {
    Bytes salt;
    Secret key;
  };
  std::mutex mutex_;
  std::map<std::pair<CallerKey, std::string>, Entry> entries_;
};

PinCache& processPinCache();

// Where a PIN comes from when none is cached, asked for the key and the
// operation that needs it; nullopt when there is none.
using PinSource = std::function<std::optional<vt::SecretText>(const std::string& mediaId, const char* operation)>;

// The sealing key of a plugged-in key: from the caller's cache, or else from
// the PIN source, checked against the verifier. A wrong PIN costs one try
// (written to the store before the answer); a right one restores the tries
// and is cached for that caller. 0, -200 (wrong, none to be had, or the key
// has no PIN), -221 (locked), -352.
int unlockKey(KeyStore& store, TokenState& state, PinCache& cache, const CallerKey& caller, const PinSource& source,
              const char* operation, Secret& sealingKey);

}  // namespace softkey
