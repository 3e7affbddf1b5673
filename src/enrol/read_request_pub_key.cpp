/*
 * Decodes one request to DER, parses it as PKCS#10 and extracts its public key. The length of the
 * key's bit string picks the path: 65 bytes are copied without the first, and any other length
 * goes to rsaModulus, which accepts only RSA and RSA-PSS keys. Nothing is read from the request's
 * exponent.
 */
#include <openssl/core_names.h>

#include <climits>

#include "codec/openssl_owners.h"
#include "enrol/pub_key_info.h"
#include "enrol/request_text.h"

namespace vt {

namespace {
constexpr int kEcPointBytes = 65;

bool rsaModulus(X509_REQ* request, std::vector<uint8_t>& key) {
  EvpPkeyPtr pkey(X509_REQ_get_pubkey(request));
  if (!pkey) return false;
  const int id = EVP_PKEY_get_base_id(pkey.get());
  if (id != EVP_PKEY_RSA && id != EVP_PKEY_RSA_PSS) return false;
  BIGNUM* raw = nullptr;
  if (!EVP_PKEY_get_bn_param(pkey.get(), OSSL_PKEY_PARAM_RSA_N, &raw)) return false;
  // OpenSSL allocated this number because raw was null, so it is owned here and freed on each
  // return below.
  BignumPtr modulus(raw);
  const int bytes = BN_num_bytes(modulus.get());
  if (bytes <= 0 || static_cast<std::size_t>(bytes) > kPubKeyBuffer) return false;
  key.assign(static_cast<std::size_t>(bytes), 0);
  return BN_bn2bin(modulus.get(), key.data()) == bytes;
}
}  // namespace

bool ReadRequestPubKey(ModuleLoader& loader, std::u16string_view request, std::vector<uint8_t>& key,
                       uint32_t& exponent) {
  key.clear();
  exponent = 0;
  uint32_t size = 0;
  // Without a buffer this returns false even for good text, so only size is looked at.
  DecodeRequestText(loader, request, nullptr, size);
  if (size == 0 || size > static_cast<uint32_t>(LONG_MAX)) return false;
  std::vector<uint8_t> der(size, 0);
  if (!DecodeRequestText(loader, request, der.data(), size)) return false;
  // The second call reports the bytes written; never beyond the buffer.
  if (size > der.size()) return false;
  const unsigned char* p = der.data();
  X509ReqPtr parsed(d2i_X509_REQ(nullptr, &p, static_cast<long>(size)));
  if (!parsed) return false;
  // This will point into parsed, so the bytes are copied to key while parsed lives.
  const unsigned char* bits = nullptr;
  int bitsLength = 0;
  X509_PUBKEY* pub = X509_REQ_get_X509_PUBKEY(parsed.get());
  if (!pub || !X509_PUBKEY_get0_param(nullptr, &bits, &bitsLength, nullptr, pub)) return false;
  if (bitsLength == kEcPointBytes) {
    // An uncompressed EC point: X and Y behind the format byte, which is not
    // examined, nor is the algorithm.
    key.assign(bits + 1, bits + kEcPointBytes);
  } else if (!rsaModulus(parsed.get(), key)) {
    return false;
  }
  // Length alone decides: a 512-bit RSA modulus is also 64 bytes and gets 0.
  exponent = key.size() == 64 ? 0 : 65537;
  return true;
}

}  // namespace vt
