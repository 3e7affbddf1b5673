#include "key_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "record_file.h"
#include "softkey_os.h"
#include "softkey_status.h"

namespace softkey {
namespace fs = std::filesystem;

namespace {
constexpr const char* kTokenMagic = "vartok-softkey-token 1";
constexpr const char* kObjectMagic = "vartok-softkey-object 1";
constexpr const char* kTokenFile = "token.txt";
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;  // no store file is anywhere near this

std::optional<std::string> readFile(const fs::path& p) {
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return s;
}

bool isHexId(std::string_view s) {
  return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::vector<std::string> keyFolders(const fs::path& dir) {
  std::vector<std::string> ids;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (KeyStore::validMediaId(name) && fs::is_regular_file(it->path() / kTokenFile, ec)) ids.push_back(name);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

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
}  // namespace

bool KeyStore::validMediaId(std::string_view id) {
  return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::vector<std::string> KeyStore::plugged() const { return keyFolders(root_); }
std::vector<std::string> KeyStore::unplugged() const { return keyFolders(parkDir()); }

int KeyStore::plug(const std::string& mediaId, const std::string& csp) {
  if (!validMediaId(mediaId) || csp.empty() || csp.size() > 200 ||
      csp.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
    return code::kBadArgument;
  std::error_code ec;
  if (fs::is_regular_file(keyDir(mediaId) / kTokenFile, ec)) return code::kOk;  // plugged already
  if (fs::is_directory(parkDir() / mediaId, ec)) {
    fs::rename(parkDir() / mediaId, keyDir(mediaId), ec);
    return ec ? code::kStoreWrite : code::kOk;
  }
  fs::create_directories(keyDir(mediaId) / "objects", ec);
  if (ec) return code::kStoreWrite;
  TokenState state;
  state.mediaId = mediaId;
  state.idValue = randomBytes(16);
  state.csp = csp;
  return writeToken(state);
}

int KeyStore::unplug(const std::string& mediaId) {
  std::error_code ec;
  if (!validMediaId(mediaId) || !fs::is_directory(keyDir(mediaId), ec)) return code::kNoKey;
  fs::create_directories(parkDir(), ec);
  fs::remove_all(parkDir() / mediaId, ec);
  fs::rename(keyDir(mediaId), parkDir() / mediaId, ec);
  return ec ? code::kStoreWrite : code::kOk;
}

int KeyStore::wipe(const std::string& mediaId) {
  std::error_code ec;
  if (!validMediaId(mediaId)) return code::kNoKey;
  bool found = false;
  for (const fs::path& p : {keyDir(mediaId), parkDir() / mediaId}) {
    if (!fs::exists(p, ec)) continue;
    found = true;
    fs::remove_all(p, ec);
    if (ec) return code::kStoreWrite;
  }
  return found ? code::kOk : code::kNoKey;
}

int KeyStore::readToken(const std::string& mediaId, TokenState& state) const {
  std::error_code ec;
  if (!validMediaId(mediaId) || !fs::is_regular_file(keyDir(mediaId) / kTokenFile, ec)) return code::kNoKey;
  const auto text = readFile(keyDir(mediaId) / kTokenFile);
  if (!text) return code::kStoreRead;
  const auto r = parseRecord(*text, kTokenMagic);
  if (!r) return code::kStoreRead;
  TokenState s;
  s.mediaId = mediaId;
  const auto id = hexField(*r, "id");
  const std::string* csp = r->find("csp");
  if (!id || id->size() != 16 || !csp || csp->empty()) return code::kStoreRead;
  s.idValue = *id;
  s.csp = *csp;
  if (r->find("pin.salt")) {
    const auto salt = hexField(*r, "pin.salt");
    const auto verifier = hexField(*r, "pin.verifier");
    const auto iterations = number(r->find("pin.iterations"));
    const auto tries = number(r->find("pin.tries"));
    if (!salt || salt->size() != 16 || !verifier || verifier->size() != 32 || !iterations || *iterations < 1 ||
        !tries)
      return code::kStoreRead;
    s.hasPin = true;
    s.pinSalt = *salt;
    s.pinVerifier = *verifier;
    s.pinIterations = *iterations;
    s.triesLeft = *tries;
  }
  state = std::move(s);
  return code::kOk;
}

int KeyStore::writeToken(const TokenState& s) {
  Record r;
  r.fields["id"] = toHex(s.idValue);
  r.fields["csp"] = s.csp;
  if (s.hasPin) {
    r.fields["pin.salt"] = toHex(s.pinSalt);
    r.fields["pin.verifier"] = toHex(s.pinVerifier);
    r.fields["pin.iterations"] = std::to_string(s.pinIterations);
    r.fields["pin.tries"] = std::to_string(s.triesLeft);
  }
  return os::writeFileAtomically(keyDir(s.mediaId) / kTokenFile, formatRecord(r, kTokenMagic)) ? code::kOk
                                                                                                : code::kStoreWrite;
}

int KeyStore::readObjects(const std::string& mediaId, std::vector<KeyObject>& objects) const {
  std::error_code ec;
  if (!validMediaId(mediaId) || !fs::is_regular_file(keyDir(mediaId) / kTokenFile, ec)) return code::kNoKey;
  std::vector<KeyObject> out;
  for (fs::directory_iterator it(keyDir(mediaId) / "objects", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // Leftovers of an interrupted write (".tmp-...") are not objects.
    if (p.extension() != ".obj") continue;
    KeyObject o;
    o.id = p.stem().string();
    const auto text = readFile(p);
    if (!isHexId(o.id) || !text) return code::kStoreRead;
    const auto r = parseRecord(*text, kObjectMagic);
    if (!r) return code::kStoreRead;
    const auto seq = number(r->find("seq"));
    const std::string* kind = r->find("kind");
    const std::string* subject = r->find("subject");
    const auto pub = base64Field(*r, "public");
    const auto priv = base64Field(*r, "private");
    if (!seq || !kind || !subject || !pub || !priv || priv->size() <= 28) return code::kStoreRead;
    o.seq = *seq;
    o.kind = *kind;
    o.requestSubject = *subject;
    o.publicKey = *pub;
    o.sealedPrivateKey = *priv;
    if (r->find("certificate")) {
      const auto cert = base64Field(*r, "certificate");
      if (!cert) return code::kStoreRead;
      o.certificate = *cert;
    }
    out.push_back(std::move(o));
  }
  if (ec && ec != std::errc::no_such_file_or_directory) return code::kStoreRead;
  std::sort(out.begin(), out.end(), [](const KeyObject& a, const KeyObject& b) {
    return a.seq != b.seq ? a.seq < b.seq : a.id < b.id;
  });
  objects = std::move(out);
  return code::kOk;
}

int KeyStore::writeObject(const std::string& mediaId, const KeyObject& o) {
  Record r;
  r.fields["seq"] = std::to_string(o.seq);
  r.fields["kind"] = o.kind;
  r.fields["subject"] = o.requestSubject;
  r.fields["public"] = EncodeBase64Line(o.publicKey);
  r.fields["private"] = EncodeBase64Line(o.sealedPrivateKey);
  if (!o.certificate.empty()) r.fields["certificate"] = EncodeBase64Line(o.certificate);
  std::error_code ec;
  fs::create_directories(keyDir(mediaId) / "objects", ec);
  return os::writeFileAtomically(keyDir(mediaId) / "objects" / (o.id + ".obj"), formatRecord(r, kObjectMagic))
             ? code::kOk
             : code::kStoreWrite;
}

int KeyStore::removeObject(const std::string& mediaId, const std::string& id) {
  std::error_code ec;
  fs::remove(keyDir(mediaId) / "objects" / (id + ".obj"), ec);
  return ec ? code::kStoreWrite : code::kOk;
}

int KeyStore::removeAllObjects(const std::string& mediaId) {
  std::error_code ec;
  fs::remove_all(keyDir(mediaId) / "objects", ec);
  if (ec) return code::kStoreWrite;
  fs::create_directories(keyDir(mediaId) / "objects", ec);
  return ec ? code::kStoreWrite : code::kOk;
}

}  // namespace softkey
