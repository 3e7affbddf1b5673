// The request text CreatePKCS10 takes: fields "NAME=value" separated by ';',
// for example "CN=Alice Li;OU=Retail;O=Example Bank;C=CN;KEY=EC256".
//   subject fields, in the order given (most significant first, as in the
//   certificate): C, ST, L, O, OU, CN, E (e-mail address); each may repeat;
//   at least one is needed.
//   KEY: RSA2048 (the default), RSA3072, RSA4096 or EC256 (P-256).
//   FORMAT: PEM (the default, "-----BEGIN CERTIFICATE REQUEST-----" lines)
//   or BASE64 (the bare base64 of the DER request in LF-ended 64-character
//   lines).
// Names are case-blind; blanks around names and values are dropped; empty
// fields (";;", a trailing ';') are ignored. Values are UTF-8 (ASCII being
// the safe choice) without ';' or control characters.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_crypto.h"

namespace softkey {

enum class RequestFormat { Pem, Base64 };

struct RequestOrder {
  std::vector<std::pair<std::string, std::string>> subject;  // OpenSSL short names: C, ST, L, O, OU, CN, emailAddress
  KeyKind kind = KeyKind::Rsa2048;
  RequestFormat format = RequestFormat::Pem;
};

// 0; -404 for a malformed text (unknown name, empty value, no subject, a
// field given twice); -411 for a KEY or FORMAT this key cannot do.
int parseRequestText(std::string_view text, RequestOrder& order);

// A PKCS#10 request for `order`'s subject over `key`, signed with it
// (SHA-256), as text in `order`'s format; its subject as dnText. 0 or -404.
int makeRequest(const RequestOrder& order, EVP_PKEY* key, std::string& text, std::string& subjectDn);

}  // namespace softkey
