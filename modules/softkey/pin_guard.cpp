#include "pin_guard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "softkey_status.h"

namespace softkey {
namespace {

struct Derived {
  Secret verifier;
  Secret sealingKey;
};

Derived derive(std::string_view pin, const Bytes& salt, int iterations) {
  Secret out(64);
  if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), 64, out.data()) != 1)
    throw std::runtime_error("PBKDF2");
  return {Secret(out.data(), 32), Secret(out.data() + 32, 32)};
}

}  // namespace

bool validPin(std::string_view pin) {
  return pin.size() >= kPinMinBytes && pin.size() <= kPinMaxBytes && pin.find('\0') == std::string_view::npos;
}

Secret setPin(TokenState& state, std::string_view pin) {
  state.pinSalt = randomBytes(16);
  state.pinIterations = kPinIterations;
  Derived d = derive(pin, state.pinSalt, state.pinIterations);
  state.pinVerifier.assign(d.verifier.data(), d.verifier.data() + d.verifier.size());
  state.triesLeft = kPinTries;
  state.hasPin = true;
  return std::move(d.sealingKey);
}

void PinCache::put(const std::string& mediaId, const Bytes& salt, const Secret& sealingKey) {
  std::lock_guard lock(mutex_);
  entries_[mediaId] = Entry{salt, Secret(sealingKey.data(), sealingKey.size())};
}

std::optional<Secret> PinCache::get(const std::string& mediaId, const Bytes& salt) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(mediaId);
  if (it == entries_.end()) return std::nullopt;
  if (it->second.salt != salt) {
    entries_.erase(it);  // the Secret wipes itself
    return std::nullopt;
  }
  return Secret(it->second.key.data(), it->second.key.size());
}

void PinCache::clear(const std::string& mediaId) {
  std::lock_guard lock(mutex_);
  entries_.erase(mediaId);
}

void PinCache::clearAll() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

PinCache& processPinCache() {
  static PinCache cache;
  return cache;
}

int unlockKey(KeyStore& store, TokenState& state, PinCache& cache, const PinSource& source, const char* operation,
              Secret& sealingKey) {
  if (!state.hasPin) return code::kPinWrong;
  if (state.triesLeft <= 0) return code::kLocked;
  if (auto cached = cache.get(state.mediaId, state.pinSalt)) {
    sealingKey = std::move(*cached);
    return code::kOk;
  }
  std::optional<vt::SecretText> pin = source ? source(state.mediaId, operation) : std::nullopt;
  if (!pin || pin->empty()) return code::kPinWrong;  // nothing to check: no try is spent
  Derived d = derive(pin->view(), state.pinSalt, state.pinIterations);
  pin.reset();  // wiped as it goes
  const bool right = d.verifier.size() == state.pinVerifier.size() &&
                     CRYPTO_memcmp(d.verifier.data(), state.pinVerifier.data(), d.verifier.size()) == 0;
  if (!right) {
    --state.triesLeft;
    const int written = store.writeToken(state);
    if (written != code::kOk) return written;
    return state.triesLeft <= 0 ? code::kLocked : code::kPinWrong;
  }
  if (state.triesLeft != kPinTries) {
    state.triesLeft = kPinTries;
    const int written = store.writeToken(state);
    if (written != code::kOk) return written;
  }
  cache.put(state.mediaId, state.pinSalt, d.sealingKey);
  sealingKey = std::move(d.sealingKey);
  return code::kOk;
}

}  // namespace softkey
