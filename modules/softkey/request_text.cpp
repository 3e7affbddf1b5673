/*
 * Reads a request order from text and builds the signed PKCS#10 request from it. The parser
 * collects fields in a local order and hands it over only when the whole text is accepted. The
 * builder then copies the subject into an X509_REQ, signs it and encodes it as base64, with or
 * without PEM lines.
 */
#include "request_text.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>

#include "softkey_status.h"

namespace softkey {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string u(s);
  // The unsigned char parameter matters: passing a negative char to toupper is undefined, and
  // UTF-8 bytes can be negative.
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

// Maps a field name to OpenSSL's short name, which differs only for E (emailAddress); nullptr
// means it is no subject field.
const char* subjectField(const std::string& name) {
  static const std::pair<const char*, const char*> names[] = {
      {"C", "C"}, {"ST", "ST"}, {"L", "L"}, {"O", "O"}, {"OU", "OU"}, {"CN", "CN"}, {"E", "emailAddress"}};
  for (const auto& [given, ossl] : names)
    if (name == given) return ossl;
  return nullptr;
}

}  // namespace

// On failure `order` is left untouched.
int parseRequestText(std::string_view text, RequestOrder& order) {
  RequestOrder s;
  bool haveKey = false, haveFormat = false;
  std::size_t pos = 0;
  // The last field ends at text.size() and sets pos one past it, which ends the loop. For "C=CN;"
  // the second round starts at pos 5, sees an empty field and sets pos to 6.
  while (pos <= text.size()) {
    std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (field.empty()) continue;
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos) return code::kRequest;
    const std::string name = upper(trim(field.substr(0, eq)));
    const std::string_view value = trim(field.substr(eq + 1));
    // Bytes from 0x80 up pass as unsigned values, so UTF-8 text is let through here.
    if (value.empty() || std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
      return code::kRequest;
    if (name == "KEY") {
      if (haveKey) return code::kRequest;
      haveKey = true;
      const auto kind = kindFromName(upper(value));
      if (!kind) return code::kUnsupported;
      s.kind = *kind;
    } else if (name == "FORMAT") {
      if (haveFormat) return code::kRequest;
      haveFormat = true;
      const std::string f = upper(value);
      if (f == "PEM") s.format = RequestFormat::Pem;
      else if (f == "BASE64") s.format = RequestFormat::Base64;
      else return code::kUnsupported;
    } else if (const char* ossl = subjectField(name)) {
      s.subject.emplace_back(ossl, std::string(value));
    } else {
      return code::kRequest;
    }
  }
  if (s.subject.empty()) return code::kRequest;
  order = std::move(s);
  return code::kOk;
}

int makeRequest(const RequestOrder& order, EVP_PKEY* key, std::string& text, std::string& subjectDn) {
  X509ReqPtr req(X509_REQ_new());
  // Version 0 is the encoding of PKCS#10 version 1.
  if (!req || X509_REQ_set_version(req.get(), 0) != 1) return code::kRequest;
  // This name belongs to `req`, so it must not be freed and is valid only while `req` lives.
  // Appending with -1, 0 puts each field in an RDN of its own, in the given order.
  X509_NAME* name = X509_REQ_get_subject_name(req.get());
  for (const auto& [field, value] : order.subject) {
    // OpenSSL checks the UTF-8 and the lengths each attribute allows (C is two letters).
    if (X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.data()),
                                   static_cast<int>(value.size()), -1, 0) != 1)
      return code::kRequest;
  }
  // Signing comes last because the signature covers the subject and public key. X509_REQ_sign
  // returns the signature length, hence the <= 0 test.
  if (X509_REQ_set_pubkey(req.get(), key) != 1 || X509_REQ_sign(req.get(), key, EVP_sha256()) <= 0)
    return code::kRequest;
  const Bytes der = derOf(i2d_X509_REQ, req.get());
  if (der.empty()) return code::kRequest;
  const std::string body = EncodeBase64(der.data(), der.size());
  // The END line follows `body` directly, so this relies on EncodeBase64 ending its last line with
  // LF.
  text = order.format == RequestFormat::Pem
             ? "-----BEGIN CERTIFICATE REQUEST-----\n" + body + "-----END CERTIFICATE REQUEST-----\n"
             : body;
  subjectDn = dnText(name);
  return code::kOk;
}

}  // namespace softkey
