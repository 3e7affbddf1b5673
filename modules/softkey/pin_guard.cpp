#include "pin_guard.h"

#include <openssl/crypto.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <stdexcept>

#include "softkey_status.h"

namespace softkey {
namespace {

constexpr std::size_t kDerived = 64;

void scrypt(std::string_view pin, const Bytes& salt, const ScryptCost& cost, Secret& out) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "SCRYPT", nullptr);
  EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  if (!ctx) throw std::runtime_error("scrypt");
  uint64_t n = cost.n;
  uint32_t r = cost.r, p = cost.p;
  uint64_t maxMemory = kScryptMaxMemory + (1u << 20);  // the buffers beside the 128 * N * r
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char*>(pin.data()), pin.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxMemory),
      OSSL_PARAM_construct_end()};
  const int ok = EVP_KDF_derive(ctx, out.data(), out.size(), params);
  EVP_KDF_CTX_free(ctx);
  if (ok != 1) throw std::runtime_error("scrypt");
}

}  // namespace

std::pair<Secret, Secret> derivePin(std::string_view pin, const TokenState& state) {
  Secret out(kDerived);
  if (state.pinKdf == PinKdf::Scrypt) {
    if (!acceptableScryptCost(state.scrypt)) throw std::runtime_error("scrypt cost");
    scrypt(pin, state.pinSalt, state.scrypt, out);
  } else if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), state.pinSalt.data(),
                               static_cast<int>(state.pinSalt.size()), state.pinIterations, EVP_sha256(),
                               static_cast<int>(kDerived), out.data()) != 1) {
    throw std::runtime_error("PBKDF2");
  }
  return {Secret(out.data(), 32), Secret(out.data() + 32, 32)};
}

bool validPin(std::string_view pin) {
  return pin.size() >= kPinMinBytes && pin.size() <= kPinMaxBytes && pin.find('\0') == std::string_view::npos;
}

Secret setPin(TokenState& state, std::string_view pin, const ScryptCost& cost) {
  TokenState next = state;
  next.pinSalt = randomBytes(16);
  next.pinKdf = PinKdf::Scrypt;
  next.scrypt = cost;
  next.pinIterations = 0;
  auto [verifier, sealingKey] = derivePin(pin, next);
  next.pinVerifier.assign(verifier.data(), verifier.data() + verifier.size());
  next.triesLeft = kPinTries;
  next.hasPin = true;
  state = std::move(next);
  return std::move(sealingKey);
}

void PinCache::put(const CallerKey& caller, const std::string& mediaId, const Bytes& salt, const Secret& sealingKey) {
  std::lock_guard lock(mutex_);
  entries_[{caller, mediaId}] = Entry{salt, Secret(sealingKey.data(), sealingKey.size())};
}

std::optional<Secret> PinCache::get(const CallerKey& caller, const std::string& mediaId, const Bytes& salt) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find({caller, mediaId});
  if (it == entries_.end()) return std::nullopt;
  if (it->second.salt != salt) {
    entries_.erase(it);  // the Secret wipes itself
    return std::nullopt;
  }
  return Secret(it->second.key.data(), it->second.key.size());
}

void PinCache::clear(const std::string& mediaId) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->first.second == mediaId ? entries_.erase(it) : std::next(it);
}

void PinCache::clearAll() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

PinCache& processPinCache() {
  static PinCache cache;
  return cache;
}

int unlockKey(KeyStore& store, TokenState& state, PinCache& cache, const CallerKey& caller, const PinSource& source,
              const char* operation, Secret& sealingKey) {
  if (!state.hasPin) return code::kPinWrong;
  if (state.triesLeft <= 0) return code::kLocked;
  if (auto cached = cache.get(caller, state.mediaId, state.pinSalt)) {
    sealingKey = std::move(*cached);
    return code::kOk;
  }
  std::optional<vt::SecretText> pin = source ? source(state.mediaId, operation) : std::nullopt;
  if (!pin || pin->empty()) return code::kPinWrong;  // nothing to check: no try is spent
  auto [verifier, derivedKey] = derivePin(pin->view(), state);
  pin.reset();  // wiped as it goes
  const bool right = verifier.size() == state.pinVerifier.size() &&
                     CRYPTO_memcmp(verifier.data(), state.pinVerifier.data(), verifier.size()) == 0;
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
  cache.put(caller, state.mediaId, state.pinSalt, derivedKey);
  sealingKey = std::move(derivedKey);
  return code::kOk;
}

}  // namespace softkey
