/*
 * Verifies signature records against the public keys in a list of PKCS#10 requests. The keys are
 * first laid out as one info block, which is put after the four random bytes to form the signed
 * message. The signature text is then cut into records, and record i is checked with the key of
 * request i. Every record covers the same message, so the order and content of the whole request
 * list matter to each of them.
 */
#include "sign_check.h"

#include <openssl/ecdsa.h>
#include <openssl/x509.h>

#include <vector>

#include "key_crypto.h"
#include "bytes.h"

namespace softkey {
namespace {

// Gives nullptr both for text that cannot be decoded and for DER that is no request.
X509ReqPtr readRequest(std::string_view text) {
  const auto der = DecodePemOrBase64(text, "CERTIFICATE REQUEST");
  if (!der) return nullptr;
  const unsigned char* p = der->data();
  return X509ReqPtr(d2i_X509_REQ(nullptr, &p, static_cast<long>(der->size())));
}

// Big-endian; only the low 16 bits are kept, so lengths must stay below 65536.
void put16(Bytes& b, std::size_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

bool verifyRecord(EVP_PKEY* key, const Bytes& message, const uint8_t* rec, std::size_t n, std::string& error) {
  // The header holds the length of what follows it: an EC record is 00 40 plus 64 bytes, so n is
  // 66. Testing n < 2 first keeps n - 2 from wrapping round.
  if (n < 2 || (static_cast<std::size_t>(rec[0] << 8 | rec[1]) != n - 2)) {
    error = "a record's length header does not match it";
    return false;
  }
  Bytes sig(rec + 2, rec + n);
  if (EVP_PKEY_is_a(key, "EC")) {
    if (sig.size() != 64) {
      error = "an EC record is not r | s";
      return false;
    }
    EcdsaSigPtr s(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(sig.data(), 32, nullptr);
    BIGNUM* sv = BN_bin2bn(sig.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over both numbers only when it succeeds, so they are freed here on
    // failure and must not be freed afterwards.
    if (!s || !r || !sv || ECDSA_SIG_set0(s.get(), r, sv) != 1) {
      BN_free(r);
      BN_free(sv);
      error = "out of memory";
      return false;
    }
    // OpenSSL verifies ECDSA signatures in DER form, so the raw r | s is re-encoded. An RSA
    // signature goes in as it is.
    sig = derOf(i2d_ECDSA_SIG, s.get());
    if (sig.empty()) {
      error = "cannot encode an EC signature";
      return false;
    }
  }
  EvpMdCtxPtr md(EVP_MD_CTX_new());
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestVerify(md.get(), sig.data(), sig.size(), message.data(), message.size()) != 1) {
    error = "a signature does not verify";
    return false;
  }
  return true;
}

}  // namespace

// On failure `info` may still hold the keys laid out before the bad request.
bool keyInfoFromRequests(std::string_view requests, Bytes& info, std::string& error) {
  info.clear();
  for (std::string_view text : splitJoined(requests)) {
    X509ReqPtr req = readRequest(text);
    if (!req) {
      error = "a request cannot be read";
      return false;
    }
    if (!info.empty()) info.insert(info.end(), {'|', '|'});
    EVP_PKEY* key = X509_REQ_get0_pubkey(req.get());
    bool ec = false;
    const auto form = key ? keyInfoForm(key, ec) : std::nullopt;
    if (!form) {
      error = "a request holds no RSA or P-256 key";
      return false;
    }
    // The 64-byte form becomes two fields of 32 bytes, each with the header 00 20, which makes 68
    // bytes per EC key.
    if (ec) {
      put16(info, 32);
      info.insert(info.end(), form->begin(), form->begin() + 32);
      put16(info, 32);
      info.insert(info.end(), form->begin() + 32, form->end());
    } else {
      put16(info, form->size());
      info.insert(info.end(), form->begin(), form->end());
      // The exponent field is fixed: length 00 03, then 01 00 01, which is 65537.
      info.insert(info.end(), {0x00, 0x03, 0x01, 0x00, 0x01});
    }
  }
  return true;
}

bool checkSignValue(std::string_view requests, uint32_t random, std::string_view signHex, std::string& error) {
  Bytes info;
  if (!keyInfoFromRequests(requests, info, error)) return false;
  // The number goes in big-endian: 0x01020304 becomes 01 02 03 04.
  Bytes message{static_cast<uint8_t>(random >> 24), static_cast<uint8_t>(random >> 16),
                static_cast<uint8_t>(random >> 8), static_cast<uint8_t>(random)};
  message.insert(message.end(), info.begin(), info.end());

  // The records, from the control's text.
  std::vector<Bytes> records;
  const auto hexParts = splitJoined(signHex);
  // More than one part means the hexadecimal texts were joined as text. Otherwise the whole is one
  // hexadecimal string in which any "||" appears as the bytes 7C 7C.
  if (hexParts.size() > 1) {
    for (std::string_view part : hexParts) {
      auto rec = fromHex(part);
      if (!rec) {
        error = "the signature text is not hexadecimal";
        return false;
      }
      records.push_back(std::move(*rec));
    }
  } else {
    const auto all = fromHex(signHex);
    if (!all) {
      error = "the signature text is not hexadecimal";
      return false;
    }
    std::size_t pos = 0;
    while (pos + 2 <= all->size()) {
      // The length header, not a search for "||", finds the end of a record, since signature bytes
      // may themselves be 7C 7C. Two EC records take 66 + 2 + 66 = 134 bytes: the second starts at
      // 68 and ends at 134.
      const std::size_t n = 2 + static_cast<std::size_t>((*all)[pos] << 8 | (*all)[pos + 1]);
      if (pos + n > all->size()) break;
      records.emplace_back(all->begin() + static_cast<std::ptrdiff_t>(pos),
                           all->begin() + static_cast<std::ptrdiff_t>(pos + n));
      pos += n;
      if (pos == all->size()) break;
      if (pos + 2 > all->size() || (*all)[pos] != '|' || (*all)[pos + 1] != '|') {
        error = "the records are not joined by \"||\"";
        return false;
      }
      pos += 2;
    }
    // Catches a record cut short or a stray byte left at the end.
    if (pos != all->size()) {
      error = "the records do not fill the signature value";
      return false;
    }
  }
  const auto texts = splitJoined(requests);
  // Must precede the loop below, which uses one index for both lists.
  if (records.size() != texts.size()) {
    error = "there are " + std::to_string(records.size()) + " records for " + std::to_string(texts.size()) +
            " requests";
    return false;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    X509ReqPtr req = readRequest(texts[i]);
    if (!req || !verifyRecord(X509_REQ_get0_pubkey(req.get()), message, records[i].data(), records[i].size(), error))
      return false;
  }
  return true;
}

}  // namespace softkey
