#include "soft_key.h"

#include <openssl/x509.h>

#include <algorithm>
#include <optional>

#include "key_crypto.h"
#include "key_info.h"
#include "request_text.h"
#include "softkey_status.h"

namespace softkey {
namespace {

X509Ptr parseCertificate(const Bytes& der) {
  const unsigned char* p = der.data();
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // d2i_X509 moves p past what it has read, so any bytes left after the certificate make the input
  // invalid.
  if (cert && p != der.data() + der.size()) return nullptr;
  return cert;
}

// A certificate text: bare base64, or PEM whose lines around the base64 are dropped.
X509Ptr certificateFromText(std::string_view text) {
  const auto der = DecodePemOrBase64(text, "CERTIFICATE");
  return der ? parseCertificate(*der) : nullptr;
}

// nullopt means the stored certificate does not parse; callers must first skip objects that have
// none.
std::optional<std::string> certificateSubject(const KeyObject& o) {
  X509Ptr cert = parseCertificate(o.certificate);
  if (!cert) return std::nullopt;
  return dnText(X509_get_subject_name(cert.get()));
}

bool sameKey(const Bytes& spki, EVP_PKEY* key) {
  EvpPkeyPtr stored = publicKeyFromDer(spki);
  // EVP_PKEY_eq can also return 0 or a negative value, for instance for different key types, so
  // only 1 counts as equal.
  return stored && EVP_PKEY_eq(stored.get(), key) == 1;
}

}  // namespace

std::string SoftKey::mediaIds() const {
  std::string joined;
  for (const std::string& id : store_.plugged()) {
    if (!joined.empty()) joined += '|';
    joined += id;
  }
  return joined;
}

int SoftKey::keyCount() const { return static_cast<int>(store_.plugged().size()); }

// `out` is set only on success.
int SoftKey::idValue(const std::string& mediaId, Bytes& out) const {
  const auto lock = store_.lockKey(mediaId);
  TokenState state;
  const int c = store_.readToken(mediaId, state);
  if (c == code::kOk) out = state.idValue;
  return c;
}

int SoftKey::unlock(const std::string& mediaId, const char* operation, TokenState& state, Secret& sealingKey) {
  const int c = store_.readToken(mediaId, state);
  if (c != code::kOk) return c;
  return unlockKey(store_, state, cache_, caller_, pinSource_, operation, sealingKey);
}

int SoftKey::initCard(const std::string& mediaId, std::string_view pin, std::string_view pinAgain) {
  if (pin != pinAgain || !validPin(pin)) return code::kBadArgument;
  const auto lock = store_.lockKey(mediaId);
  TokenState state;
  int c = store_.readToken(mediaId, state);
  if (c == code::kStoreRead) {
    // A key whose state file is corrupt can still be initialised: it starts over.
    state = TokenState{};
    state.mediaId = mediaId;
    state.idValue = randomBytes(16);
    state.csp = kDefaultCspName;
  } else if (c != code::kOk) {
    return c;
  }
  cache_.clear(mediaId);
  // Key pairs go first: a failure after this leaves an empty key with its old PIN.
  if ((c = store_.removeAllObjects(mediaId)) != code::kOk) return c;
  const Secret sealingKey = setPin(state, pin, newPinCost_);
  if ((c = store_.writeToken(state)) != code::kOk) return c;
  cache_.put(caller_, mediaId, state.pinSalt, sealingKey);
  return code::kOk;
}

// `room` is the caller's buffer size including a terminating NUL. The new key pair is stored only
// at the very end, so every earlier failure leaves the key's objects as they were.
int SoftKey::createRequest(const std::string& mediaId, std::string_view requestText, std::size_t room,
                           std::string& text) {
  RequestOrder order;
  int c = parseRequestText(requestText, order);
  if (c != code::kOk) return c;
  // Held to the end: the new key pair's place in the creation order is
  // decided from the key pairs read here.
  const auto lock = store_.lockKey(mediaId);
  std::vector<KeyObject> objects;
  if ((c = store_.readObjects(mediaId, objects)) != code::kOk) return c;
  TokenState state;
  Secret sealingKey;
  if ((c = unlock(mediaId, "CreatePKCS10", state, sealingKey)) != code::kOk) return c;
  EvpPkeyPtr key = generateKeyPair(order.kind);
  if (!key) return code::kKeyGen;
  KeyObject o;
  if ((c = makeRequest(order, key.get(), text, o.requestSubject)) != code::kOk) return c;
  // A text of 1000 bytes needs room for 1001. Testing this before the write avoids storing a key
  // pair whose request the caller never received.
  if (text.size() + 1 > room) return code::kBufferTooSmall;
  o.id = toHex(randomBytes(8));
  o.seq = 1;
  // One more than the highest number in use: with 2 and 5 on the key, the new pair gets 6; on an
  // empty key it gets 1.
  for (const KeyObject& other : objects) o.seq = std::max(o.seq, other.seq + 1);
  o.kind = kindName(order.kind);
  o.publicKey = publicKeyDer(key.get());
  // The id goes into the sealing and is passed again on opening, so it has to be set before this
  // and must not change afterwards.
  o.sealedPrivateKey = sealPrivateKey(key.get(), sealingKey, o.id);
  if (o.publicKey.empty() || o.sealedPrivateKey.empty()) return code::kKeyGen;
  return store_.writeObject(mediaId, o);
}

int SoftKey::writeCertificates(const std::string& mediaId, std::string_view text) {
  const auto lock = store_.lockKey(mediaId);
  std::vector<KeyObject> objects;
  int c = store_.readObjects(mediaId, objects);
  if (c != code::kOk) return c;
  // Every certificate is read and matched before anything is written.
  std::vector<std::pair<std::size_t, Bytes>> writes;
  // Each piece is tied to a key pair by comparing public keys, so the order of the certificates
  // does not matter.
  for (std::string_view piece : splitJoined(text)) {
    X509Ptr cert = certificateFromText(piece);
    if (!cert) return code::kCertParse;
    EVP_PKEY* certKey = X509_get0_pubkey(cert.get());
    if (!certKey) return code::kCertParse;
    const auto match = std::find_if(objects.begin(), objects.end(),
                                    [&](const KeyObject& o) { return sameKey(o.publicKey, certKey); });
    if (match == objects.end()) return code::kCertNoKey;
    const std::size_t index = static_cast<std::size_t>(match - objects.begin());
    Bytes der = derOf(i2d_X509, cert.get());
    if (der.empty()) return code::kCertParse;
    // The same certificate again, on the key or twice in the text, is refused;
    // a new certificate for a key pair that has one replaces it (a renewal).
    if (match->certificate == der) return code::kCertAgain;
    // Two different certificates for one key pair in the same text are refused as well, since only
    // one could stay.
    for (const auto& w : writes)
      if (w.first == index) return code::kCertAgain;
    writes.emplace_back(index, std::move(der));
  }
  TokenState state;
  Secret sealingKey;
  if ((c = unlock(mediaId, "WritePKCS7", state, sealingKey)) != code::kOk) return c;
  // The certificates go onto the key together or not at all.
  std::vector<KeyObject> changed;
  for (auto& [index, der] : writes) {
    // Works on copies, so the other fields of the object are written back unchanged along with the
    // new certificate.
    changed.push_back(objects[index]);
    changed.back().certificate = std::move(der);
  }
  return store_.commitObjects(mediaId, changed, {});
}

// Objects without a certificate are left out. `out` is assigned only at the end, so a corrupt
// certificate leaves it as it was.
int SoftKey::certDns(const std::string& mediaId, std::string& out) const {
  const auto lock = store_.lockKey(mediaId);
  std::vector<KeyObject> objects;
  const int c = store_.readObjects(mediaId, objects);
  if (c != code::kOk) return c;
  std::string joined;
  bool first = true;
  for (const KeyObject& o : objects) {
    if (o.certificate.empty()) continue;
    const auto subject = certificateSubject(o);
    if (!subject) return code::kStoreRead;
    if (!first) joined += "||";
    joined += *subject;
    first = false;
  }
  out = std::move(joined);
  return code::kOk;
}

// Pending requests come first: certificates are looked at only when no certificate-less object has
// this subject. If a request and a certificate share a DN, the first call deletes the request and
// a second one the certificate.
int SoftKey::deleteByDn(const std::string& mediaId, std::string_view dn, int& removed) {
  const auto lock = store_.lockKey(mediaId);
  std::vector<KeyObject> objects;
  int c = store_.readObjects(mediaId, objects);
  if (c != code::kOk) return c;
  std::vector<std::string> doomed;
  for (const KeyObject& o : objects)
    if (o.certificate.empty() && o.requestSubject == dn) doomed.push_back(o.id);
  if (doomed.empty()) {
    for (const KeyObject& o : objects) {
      if (o.certificate.empty()) continue;
      const auto subject = certificateSubject(o);
      if (!subject) return code::kStoreRead;
      if (*subject == dn) doomed.push_back(o.id);
    }
  }
  if (doomed.empty()) return code::kNotFound;
  TokenState state;
  Secret sealingKey;
  if ((c = unlock(mediaId, "deleteTempKeyOrCert", state, sealingKey)) != code::kOk) return c;
  // Stays 0 if the commit fails; it is not touched when the call fails earlier.
  removed = 0;
  if ((c = store_.commitObjects(mediaId, {}, doomed)) != code::kOk) return c;
  removed = static_cast<int>(doomed.size());
  return code::kOk;
}

// Signs random | info once per key listed in `info`, in that order, and joins the records with
// "||". With sizeOnly it stops after computing `size`, before any PIN is needed.
int SoftKey::signValue(const std::string& mediaId, const uint8_t random[4], const Bytes& info, bool sizeOnly,
                       Bytes& out, std::size_t& size) {
  const auto keys = parseKeyInfo(info);
  if (!keys) return code::kBadArgument;
  const auto lock = store_.lockKey(mediaId);
  std::vector<KeyObject> objects;
  int c = store_.readObjects(mediaId, objects);
  if (c != code::kOk) return c;
  // These point into `objects`, which must not be changed or resized until signing is done.
  std::vector<const KeyObject*> signers;
  std::vector<EvpPkeyPtr> publicKeys;
  for (const InfoKey& k : *keys) {
    const KeyObject* found = nullptr;
    for (const KeyObject& o : objects) {
      EvpPkeyPtr pub = publicKeyFromDer(o.publicKey);
      bool ec = false;
      const auto form = pub ? keyInfoForm(pub.get(), ec) : std::nullopt;
      // The key type is compared along with the bytes. A key listed twice in `info` is found twice
      // and signs twice.
      if (form && ec == k.ec && *form == k.key) {
        found = &o;
        publicKeys.push_back(std::move(pub));
        break;
      }
    }
    if (!found) return code::kNotFound;
    signers.push_back(found);
  }
  // The control splits an answer whose second byte is 0x40 (an EC record
  // first) into 66-byte records: an RSA record after it could not survive that.
  if (keys->front().ec && std::any_of(keys->begin(), keys->end(), [](const InfoKey& k) { return !k.ec; }))
    return code::kUnsupported;
  // Two separator bytes stand between neighbouring records: two EC records of 66 bytes give 2 +
  // 132 = 134. parseKeyInfo has to yield at least one key, or the subtraction wraps round.
  size = 2 * (signers.size() - 1);
  for (const EvpPkeyPtr& pub : publicKeys) size += recordSize(pub.get());
  if (sizeOnly) return code::kOk;

  TokenState state;
  Secret sealingKey;
  if ((c = unlock(mediaId, "GetPubKeySignValue", state, sealingKey)) != code::kOk) return c;
  // `info` is signed exactly as received, not rebuilt from the parsed keys, so the checking side
  // must arrive at the same bytes.
  Bytes message(random, random + 4);
  message.insert(message.end(), info.begin(), info.end());
  Bytes joined;
  for (const KeyObject* o : signers) {
    EvpPkeyPtr key = openPrivateKey(o->sealedPrivateKey, sealingKey, o->id);
    if (!key) return code::kStoreRead;
    const Bytes record = signRecord(key.get(), message);
    if (record.empty()) return code::kInternal;
    if (!joined.empty()) joined.insert(joined.end(), {'|', '|'});
    joined.insert(joined.end(), record.begin(), record.end());
  }
  // Holds the answer to the size that a sizeOnly call reports for the same input.
  if (joined.size() != size) return code::kInternal;
  out = std::move(joined);
  return code::kOk;
}

// The first plugged key with a readable state decides; unreadable ones are passed over, and the
// default name serves when none is left.
std::string SoftKey::cspName() const {
  for (const std::string& id : store_.plugged()) {
    TokenState state;
    if (store_.readToken(id, state) == code::kOk) return state.csp;
  }
  return kDefaultCspName;
}

// Compares certificate subjects only, so a pending request does not make a key match. With the DN
// on several keys, the first in plugged order wins.
int SoftKey::deviceForDn(std::string_view dn, std::string& mediaId) const {
  // A key whose files are corrupt is passed over: it cannot hold the answer
  // in a usable form, and the other keys are still asked.
  for (const std::string& id : store_.plugged()) {
    const auto lock = store_.lockKey(id);
    std::vector<KeyObject> objects;
    if (store_.readObjects(id, objects) != code::kOk) continue;
    for (const KeyObject& o : objects) {
      if (o.certificate.empty()) continue;
      const auto subject = certificateSubject(o);
      if (subject && *subject == dn) {
        mediaId = id;
        return code::kOk;
      }
    }
  }
  return code::kNotFound;
}

// The key is found through its certificate, but the CSP name comes from its token state, so that
// read can still fail after a match.
int SoftKey::cspForDn(std::string_view dn, std::string& csp) const {
  std::string mediaId;
  int c = deviceForDn(dn, mediaId);
  if (c != code::kOk) return c;
  TokenState state;
  if ((c = store_.readToken(mediaId, state)) != code::kOk) return c;
  csp = state.csp;
  return code::kOk;
}

}  // namespace softkey
