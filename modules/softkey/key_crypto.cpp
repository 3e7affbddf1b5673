#include "key_crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ecdsa.h>
#include <openssl/x509.h>

namespace softkey {

const char* kindName(KeyKind kind) {
  switch (kind) {
    case KeyKind::Rsa2048: return "RSA2048";
    case KeyKind::Rsa3072: return "RSA3072";
    case KeyKind::Rsa4096: return "RSA4096";
    case KeyKind::Ec256: return "EC256";
  }
  return "";
}

std::optional<KeyKind> kindFromName(std::string_view name) {
  for (KeyKind k : {KeyKind::Rsa2048, KeyKind::Rsa3072, KeyKind::Rsa4096, KeyKind::Ec256})
    if (name == kindName(k)) return k;
  return std::nullopt;
}

EvpPkeyPtr generateKeyPair(KeyKind kind) {
  switch (kind) {
    case KeyKind::Rsa2048: return EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
    case KeyKind::Rsa3072: return EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(3072)));
    case KeyKind::Rsa4096: return EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(4096)));
    case KeyKind::Ec256: return EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  }
  return nullptr;
}

namespace {
constexpr int kIv = 12, kTag = 16;

Secret privateDer(EVP_PKEY* key) {
  Secret der;
  derInto(i2d_PrivateKey, key, der);
  return der;
}
}  // namespace

Bytes sealPrivateKey(EVP_PKEY* key, const Secret& sealingKey, std::string_view label) {
  const Secret der = privateDer(key);
  if (der.size() == 0 || sealingKey.size() != 32) return {};
  Bytes out = randomBytes(kIv);
  out.resize(kIv + kTag + der.size());
  EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  int n = 0, tail = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, sealingKey.data(), out.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(label.data()),
                        static_cast<int>(label.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data() + kIv + kTag, &n, der.data(), static_cast<int>(der.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + kIv + kTag + n, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, out.data() + kIv) != 1)
    return {};
  return out;
}

EvpPkeyPtr openPrivateKey(const Bytes& sealed, const Secret& sealingKey, std::string_view label) {
  if (sealed.size() <= static_cast<std::size_t>(kIv + kTag) || sealingKey.size() != 32) return nullptr;
  Secret der(sealed.size() - kIv - kTag);
  EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  int n = 0, tail = 0;
  Bytes tag(sealed.begin() + kIv, sealed.begin() + kIv + kTag);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, sealingKey.data(), sealed.data()) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(label.data()),
                        static_cast<int>(label.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), der.data(), &n, sealed.data() + kIv + kTag, static_cast<int>(der.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), der.data() + n, &tail) != 1)
    return nullptr;
  const unsigned char* p = der.data();
  return EvpPkeyPtr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

Bytes publicKeyDer(EVP_PKEY* key) { return derOf(i2d_PUBKEY, key); }

EvpPkeyPtr publicKeyFromDer(const Bytes& der) {
  const unsigned char* p = der.data();
  EvpPkeyPtr key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
  if (key && p != der.data() + der.size()) return nullptr;  // trailing bytes
  return key;
}

std::optional<Bytes> keyInfoForm(EVP_PKEY* key, bool& ec) {
  if (EVP_PKEY_is_a(key, "RSA")) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &raw) != 1) return std::nullopt;
    BignumPtr n(raw);
    Bytes out(static_cast<std::size_t>(BN_num_bytes(n.get())));
    BN_bn2bin(n.get(), out.data());
    ec = false;
    return out;
  }
  if (EVP_PKEY_is_a(key, "EC")) {
    unsigned char point[65];
    size_t len = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &len) != 1 ||
        len != 65 || point[0] != 0x04)
      return std::nullopt;
    ec = true;
    return Bytes(point + 1, point + 65);
  }
  return std::nullopt;
}

std::size_t recordSize(EVP_PKEY* key) {
  if (EVP_PKEY_is_a(key, "EC")) return 2 + 64;
  const int n = EVP_PKEY_get_size(key);
  return n > 0 ? 2 + static_cast<std::size_t>(n) : 0;
}

Bytes signRecord(EVP_PKEY* key, const Bytes& message) {
  EvpMdCtxPtr md(EVP_MD_CTX_new());
  size_t len = 0;
  if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(md.get(), nullptr, &len, message.data(), message.size()) != 1)
    return {};
  Bytes sig(len);
  if (EVP_DigestSign(md.get(), sig.data(), &len, message.data(), message.size()) != 1) return {};
  sig.resize(len);
  Bytes body;
  if (EVP_PKEY_is_a(key, "EC")) {
    const unsigned char* p = sig.data();
    EcdsaSigPtr s(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(sig.size())));
    if (!s) return {};
    body.assign(64, 0);
    if (BN_bn2binpad(ECDSA_SIG_get0_r(s.get()), body.data(), 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(s.get()), body.data() + 32, 32) != 32)
      return {};
  } else {
    body = std::move(sig);
  }
  Bytes record{static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size() & 0xFF)};
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

std::string dnText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return {};
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  std::string text;
  for (long i = 0; i < n; ++i) {
    if (data[i] == '|') text += "\\7C";
    else text += data[i];
  }
  return text;
}

}  // namespace softkey
