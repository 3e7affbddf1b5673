// What the software key does for each export, over a store, a PIN cache
// and a PIN source given to it. The exports (softkey_exports.cpp) add the
// buffer rules of the module interface on top; tests drive this directly.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bytes.h"
#include "key_store.h"
#include "pin_guard.h"
#include "platform/secret.h"

namespace softkey {

class SoftKey {
 public:
  // `caller`: whose cached unlocks this key uses and makes (a page's origin,
  // or local code).
  SoftKey(KeyStore& store, PinCache& cache, PinSource pinSource, CallerKey caller = CallerKey::local())
      : store_(store), cache_(cache), pinSource_(std::move(pinSource)), caller_(std::move(caller)) {}

  // The scrypt cost of the PINs this key sets (tests make it cheap).
  void setNewPinCost(const ScryptCost& cost) { newPinCost_ = cost; }

  // The plugged-in keys' media IDs joined by "|" ("" when none), and their count.
  std::string mediaIds() const;
  int keyCount() const;

  int idValue(const std::string& mediaId, Bytes& out) const;

  // Wipes the key (every key pair and certificate) and gives it `pin`, which
  // stays cached for this process and caller. The two PIN texts must match
  // and the PIN be 6 to 64 bytes (else -1102).
  int initCard(const std::string& mediaId, std::string_view pin, std::string_view pinAgain);
  // The same with the PINs as the exports hold them.
  int initCard(const std::string& mediaId, const vt::SecretText& pin, const vt::SecretText& pinAgain) {
    return initCard(mediaId, pin.view(), pinAgain.view());
  }

  // Makes a key pair on the key and a request for it. When the text with its
  // NUL needs more than `room` bytes the answer is -1101, `text` holds the
  // request and nothing is kept on the key.
  int createRequest(const std::string& mediaId, std::string_view requestText, std::size_t room, std::string& text);

  // Certificates as base64 DER texts joined by "||" (line breaks allowed,
  // PEM lines too); each goes to the key pair whose public key it holds.
  int writeCertificates(const std::string& mediaId, std::string_view text);

  // The subjects (dnText) of the certificates on the key, in the order their
  // key pairs were made, joined by "||".
  int certDns(const std::string& mediaId, std::string& out) const;

  // Removes the temporary key pairs (no certificate yet) whose request was
  // made for `dn`; when there are none, the certificates with subject `dn`
  // together with their key pairs. `removed` counts the key pairs removed.
  int deleteByDn(const std::string& mediaId, std::string_view dn, int& removed);

  // One signature record per public key in `info` (the control's public-key
  // info), made by the key's own key pair over random (4 bytes) | info, the
  // records joined by "||". With sizeOnly nothing is signed (and no PIN is
  // needed): `out` is left empty and `size` is the size the records take.
  int signValue(const std::string& mediaId, const uint8_t random[4], const Bytes& info, bool sizeOnly, Bytes& out,
                std::size_t& size);

  // The CSP name of the first plugged-in key, or the default name.
  std::string cspName() const;
  // The plugged-in key holding a certificate with subject `dn`, and its CSP.
  int deviceForDn(std::string_view dn, std::string& mediaId) const;
  int cspForDn(std::string_view dn, std::string& csp) const;

  void clearPin(const std::string& mediaId) { cache_.clear(mediaId); }
  void clearAllPins() { cache_.clearAll(); }

 private:
  int unlock(const std::string& mediaId, const char* operation, TokenState& state, Secret& sealingKey);

  KeyStore& store_;
  PinCache& cache_;
  PinSource pinSource_;
  CallerKey caller_;
  ScryptCost newPinCost_ = kScryptCost;
};

}  // namespace softkey
