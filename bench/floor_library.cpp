#include "floor_library.h"

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

namespace vt::bench {
namespace {

// The pieces of a "||"-joined text.
template <class Visit>
bool eachPiece(std::string_view text, Visit visit) {
  for (;;) {
    const std::size_t split = text.find("||");
    if (!visit(text.substr(0, split))) return false;
    if (split == std::string_view::npos) return true;
    text.remove_prefix(split + 2);
  }
}

// DER of base64 text, PEM armour lines and line breaks passed over.
std::vector<unsigned char> derOf(std::string_view text) {
  std::string b64;
  b64.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(i, end - i);
    if (line.rfind("-----", 0) != 0)
      for (char c : line)
        if (c != '\r' && c != ' ' && c != '\t') b64 += c;
    i = end + 1;
  }
  std::vector<unsigned char> der(b64.size() / 4 * 3 + 3);
  const int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                                static_cast<int>(b64.size()));
  if (n < 0) return {};
  std::size_t size = static_cast<std::size_t>(n);
  for (std::size_t k = b64.size(); k > 0 && b64[k - 1] == '=' && size > 0; --k) --size;  // padding
  der.resize(size);
  return der;
}

}  // namespace

bool certificatesOf(std::string_view pkcs7Texts, std::string& joined) {
  joined.clear();
  return eachPiece(pkcs7Texts, [&](std::string_view piece) {
    const std::vector<unsigned char> der = derOf(piece);
    const unsigned char* p = der.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
    if (!p7 || !PKCS7_type_is_signed(p7) || !p7->d.sign->cert) {
      PKCS7_free(p7);
      return false;
    }
    const STACK_OF(X509)* certs = p7->d.sign->cert;
    for (int k = 0; k < sk_X509_num(certs); ++k) {
      unsigned char* certDer = nullptr;
      const int n = i2d_X509(sk_X509_value(certs, k), &certDer);
      if (n <= 0) continue;
      std::string text(static_cast<std::size_t>(n + 2) / 3 * 4 + 1, '\0');
      text.resize(static_cast<std::size_t>(
          EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), certDer, n)));
      OPENSSL_free(certDer);
      if (!joined.empty()) joined += "||";
      joined += text;
    }
    PKCS7_free(p7);
    return true;
  });
}

bool publicKeysOf(std::string_view requests, std::vector<unsigned char>& keys) {
  keys.clear();
  return eachPiece(requests, [&](std::string_view piece) {
    const std::vector<unsigned char> der = derOf(piece);
    const unsigned char* p = der.data();
    X509_REQ* req = d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size()));
    X509_PUBKEY* pub = req ? X509_REQ_get_X509_PUBKEY(req) : nullptr;
    const unsigned char* bits = nullptr;
    int length = 0;
    const bool ok = pub && X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, pub) && length > 0;
    if (ok) keys.insert(keys.end(), bits, bits + length);
    X509_REQ_free(req);
    return ok;
  });
}

}  // namespace vt::bench
