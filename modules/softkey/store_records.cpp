#include "store_records.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "record_file.h"

namespace softkey {

namespace {
constexpr const char* kTokenMagic = "vartok-softkey-token 1";
constexpr const char* kObjectMagic = "vartok-softkey-object 1";
constexpr const char* kCommitMagic = "vartok-softkey-commit 1";

// The largest number a reader takes: nine digits, which fit an int.
constexpr long kMaxNumber = 999'999'999;

std::optional<int> number(const std::string* s) {
  if (!s || s->empty() || s->size() > 9 ||
      !std::all_of(s->begin(), s->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(*s);
}

std::optional<Bytes> hexField(const Record& r, const char* name) {
  const std::string* v = r.find(name);
  return v ? fromHex(*v) : std::nullopt;
}
std::optional<Bytes> base64Field(const Record& r, const char* name) {
  const std::string* v = r.find(name);
  return v ? DecodeBase64Strict(*v) : std::nullopt;
}

// IDs joined by ','; the empty text is no IDs.
std::optional<std::vector<std::string>> idList(const std::string* text) {
  std::vector<std::string> ids;
  if (!text || text->empty()) return ids;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = std::min(text->find(',', pos), text->size());
    std::string id = text->substr(pos, end - pos);
    if (!isObjectId(id) || std::find(ids.begin(), ids.end(), id) != ids.end()) return std::nullopt;
    ids.push_back(std::move(id));
    if (end == text->size()) return ids;
    pos = end + 1;
  }
}
std::string joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) {
    if (!isObjectId(id)) throw std::invalid_argument("object id");
    if (!text.empty()) text += ',';
    text += id;
  }
  return text;
}
}  // namespace

bool acceptableScryptCost(const ScryptCost& c) {
  const bool powerOfTwo = c.n >= 2 && (c.n & (c.n - 1)) == 0;
  return powerOfTwo && c.n <= kScryptMaxN && c.r >= 1 && c.r <= kScryptMaxR && c.p >= 1 && c.p <= kScryptMaxP &&
         128 * c.n * c.r <= kScryptMaxMemory;
}

bool isObjectId(std::string_view s) {
  return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool readTokenText(std::string_view text, const std::string& mediaId, TokenState& out) {
  const auto r = parseRecord(text, kTokenMagic);
  if (!r) return false;
  TokenState s;
  s.mediaId = mediaId;
  const auto id = hexField(*r, "id");
  const std::string* csp = r->find("csp");
  if (!id || id->size() != 16 || !csp || csp->empty()) return false;
  s.idValue = *id;
  s.csp = *csp;
  if (r->find("pin.salt")) {
    const auto salt = hexField(*r, "pin.salt");
    const auto verifier = hexField(*r, "pin.verifier");
    const auto tries = number(r->find("pin.tries"));
    if (!salt || salt->size() != 16 || !verifier || verifier->size() != 32 || !tries) return false;
    // A key without pin.kdf was written before scrypt: PBKDF2 and its rounds.
    if (const std::string* kdf = r->find("pin.kdf")) {
      const auto n = number(r->find("pin.scrypt.n"));
      const auto cr = number(r->find("pin.scrypt.r"));
      const auto cp = number(r->find("pin.scrypt.p"));
      if (*kdf != "scrypt" || !n || !cr || !cp || r->find("pin.iterations")) return false;
      s.pinKdf = PinKdf::Scrypt;
      s.scrypt = {static_cast<uint64_t>(*n), static_cast<uint32_t>(*cr), static_cast<uint32_t>(*cp)};
      if (!acceptableScryptCost(s.scrypt)) return false;
    } else {
      const auto iterations = number(r->find("pin.iterations"));
      if (!iterations || *iterations < 1) return false;
      s.pinKdf = PinKdf::Pbkdf2;
      s.pinIterations = *iterations;
    }
    s.hasPin = true;
    s.pinSalt = *salt;
    s.pinVerifier = *verifier;
    s.triesLeft = *tries;
  }
  out = std::move(s);
  return true;
}

std::string tokenText(const TokenState& s) {
  Record r;
  r.fields["id"] = toHex(s.idValue);
  r.fields["csp"] = s.csp;
  if (s.hasPin) {
    r.fields["pin.salt"] = toHex(s.pinSalt);
    r.fields["pin.verifier"] = toHex(s.pinVerifier);
    if (s.pinKdf == PinKdf::Pbkdf2) {
      r.fields["pin.iterations"] = std::to_string(s.pinIterations);
    } else {
      if (!acceptableScryptCost(s.scrypt)) throw std::invalid_argument("scrypt cost");  // would not read back
      r.fields["pin.kdf"] = "scrypt";
      r.fields["pin.scrypt.n"] = std::to_string(s.scrypt.n);
      r.fields["pin.scrypt.r"] = std::to_string(s.scrypt.r);
      r.fields["pin.scrypt.p"] = std::to_string(s.scrypt.p);
    }
    r.fields["pin.tries"] = std::to_string(s.triesLeft);
  }
  return formatRecord(r, kTokenMagic);
}

bool readObjectText(std::string_view text, const std::string& id, KeyObject& out) {
  if (!isObjectId(id)) return false;
  const auto r = parseRecord(text, kObjectMagic);
  if (!r) return false;
  KeyObject o;
  o.id = id;
  const auto seq = number(r->find("seq"));
  const std::string* kind = r->find("kind");
  const std::string* subject = r->find("subject");
  const auto pub = base64Field(*r, "public");
  const auto priv = base64Field(*r, "private");
  if (!seq || !kind || !subject || !pub || !priv || priv->size() <= 28) return false;
  o.seq = *seq;
  o.kind = *kind;
  o.requestSubject = *subject;
  o.publicKey = *pub;
  o.sealedPrivateKey = *priv;
  if (r->find("certificate")) {
    const auto cert = base64Field(*r, "certificate");
    if (!cert) return false;
    o.certificate = *cert;
  }
  out = std::move(o);
  return true;
}

std::string objectText(const KeyObject& o) {
  if (o.seq < 0 || o.seq > kMaxNumber) throw std::invalid_argument("seq");  // would not read back
  Record r;
  r.fields["seq"] = std::to_string(o.seq);
  r.fields["kind"] = o.kind;
  r.fields["subject"] = o.requestSubject;
  r.fields["public"] = EncodeBase64Line(o.publicKey);
  r.fields["private"] = EncodeBase64Line(o.sealedPrivateKey);
  if (!o.certificate.empty()) r.fields["certificate"] = EncodeBase64Line(o.certificate);
  return formatRecord(r, kObjectMagic);
}

bool readCommitText(std::string_view text, ObjectCommit& out) {
  const auto r = parseRecord(text, kCommitMagic);
  if (!r || r->fields.size() != 2) return false;
  auto writes = idList(r->find("write"));
  auto removes = idList(r->find("remove"));
  if (!writes || !removes || !r->find("write") || !r->find("remove")) return false;
  for (const auto& id : *writes)
    if (std::find(removes->begin(), removes->end(), id) != removes->end()) return false;
  out.writes = std::move(*writes);
  out.removes = std::move(*removes);
  return true;
}

std::string commitText(const ObjectCommit& c) {
  Record r;
  r.fields["write"] = joined(c.writes);
  r.fields["remove"] = joined(c.removes);
  return formatRecord(r, kCommitMagic);
}

}  // namespace softkey
