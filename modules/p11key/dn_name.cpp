#include "dn_name.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace p11key {
namespace {

struct Ava {
  std::string type, value;
  bool newRdn;  // starts a new RDN (not joined to the one before by '+')
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// RFC 4514: type=value pairs separated by ',' (or ';'), '+' within an RDN.
bool parseRfc4514(std::string_view text, std::vector<Ava>& out) {
  std::size_t i = 0;
  bool newRdn = true;
  while (i < text.size()) {
    const std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) return false;
    Ava a{std::string(trim(text.substr(i, eq - i))), {}, newRdn};
    i = eq + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t keep = 0;  // the value's length up to its last escaped or non-blank character
    char sep = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\') {
        if (i + 1 >= text.size()) return false;
        const int h = hexDigit(text[i + 1]), l = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (h >= 0 && l >= 0) {
          a.value += static_cast<char>(h * 16 + l);
          i += 2;
        } else {
          a.value += text[++i];
        }
        keep = a.value.size();
      } else if (c == ',' || c == ';' || c == '+') {
        sep = c;
        ++i;
        break;
      } else {
        a.value += c;
        if (c != ' ') keep = a.value.size();
      }
    }
    a.value.resize(keep);
    if (a.type.empty() || a.value.empty()) return false;
    out.push_back(std::move(a));
    newRdn = sep != '+';
    if (sep && i >= text.size()) return false;  // a separator with nothing after it
  }
  // Most specific first: the name is built from the other end.
  std::vector<Ava> reversed;
  bool joinNext = false;
  for (std::size_t k = out.size(); k-- > 0;) {
    Ava a = out[k];
    const bool startsRdn = !joinNext;
    joinNext = !a.newRdn;  // this one was joined to the one before it in the text
    a.newRdn = startsRdn;
    reversed.push_back(std::move(a));
  }
  out = std::move(reversed);
  return !out.empty();
}

// OpenSSL's one-line form: "/type=value/type=value", most significant first.
bool parseSlashed(std::string_view text, std::vector<Ava>& out) {
  std::size_t i = 1;
  while (i <= text.size()) {
    std::size_t end = text.find('/', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(i, end - i);
    i = end + 1;
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos) return false;
    Ava a{std::string(trim(field.substr(0, eq))), std::string(trim(field.substr(eq + 1))), true};
    if (a.type.empty() || a.value.empty()) return false;
    out.push_back(std::move(a));
  }
  return !out.empty();
}

// Attribute types are case-blind in DN texts; OpenSSL's names are not.
std::string typeName(const std::string& given) {
  static const char* const known[] = {"C", "ST", "L", "O", "OU", "CN", "UID", "DC", "SN", "GN", "title",
                                      "serialNumber", "emailAddress", "street", "initials", "pseudonym"};
  const auto same = [](const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  if (same(given, "E")) return "emailAddress";
  for (const char* k : known)
    if (same(given, k)) return k;
  return given;  // a long name or a dotted OID, as OpenSSL reads it
}

}  // namespace

vt::X509NamePtr parseDn(std::string_view text) {
  // Blanks around the text go; an escaped last blank ("\ ") stays in its value.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ' && !(text.size() >= 2 && text[text.size() - 2] == '\\'))
    text.remove_suffix(1);
  std::vector<Ava> avas;
  if (text.empty() || !(text.front() == '/' ? parseSlashed(text, avas) : parseRfc4514(text, avas))) return nullptr;
  vt::X509NamePtr name(X509_NAME_new());
  if (!name) return nullptr;
  for (const Ava& a : avas) {
    const std::string type = typeName(a.type);
    // set -1 appends a new RDN; 0 adds to the last one.
    if (X509_NAME_add_entry_by_txt(name.get(), type.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(a.value.data()),
                                   static_cast<int>(a.value.size()), -1, a.newRdn ? 0 : -1) != 1)
      return nullptr;
  }
  return name;
}

}  // namespace p11key
