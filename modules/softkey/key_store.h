// The store: one folder per user, one sub-folder per plugged-in key named
// by its media ID, holding the key's state (token.txt) and one file per
// key pair (objects/<id>.obj, the certificate in the same file once it is
// written). Keys that are unplugged wait in .unplugged/<media ID>.
// Each file is replaced whole and atomically, so a failure or a crash
// leaves every file either as it was or as it was meant to be.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace softkey {

constexpr const char* kDefaultCspName = "Vartok Soft Key CSP";

// The key's own state.
struct TokenState {
  std::string mediaId;
  Bytes idValue;      // GetIDValue's answer: 16 random bytes made at the first plug, kept for good
  std::string csp;    // the CSP name the key reports
  bool hasPin = false;
  Bytes pinSalt;      // PBKDF2 salt
  int pinIterations = 0;
  Bytes pinVerifier;  // first half of the PBKDF2 output; the second half encrypts the private keys
  int triesLeft = 0;  // 0: locked
};

// One key pair, and its certificate once written.
struct KeyObject {
  std::string id;     // 16 hexadecimal digits, the file's name
  long seq = 0;       // creation order on the key
  std::string kind;   // RSA2048, RSA3072, RSA4096 or EC256
  std::string requestSubject;  // the DN the request was made for
  Bytes publicKey;    // DER SubjectPublicKeyInfo
  Bytes sealedPrivateKey;  // AES-256-GCM: IV (12) | tag (16) | DER private key, encrypted
  Bytes certificate;  // DER, empty for a temporary key (no certificate yet)
};

class KeyStore {
 public:
  explicit KeyStore(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  // 1 to 32 characters of A-Z, a-z, 0-9, '_' and '-'.
  static bool validMediaId(std::string_view id);

  // The media IDs of the plugged-in keys, sorted.
  std::vector<std::string> plugged() const;
  std::vector<std::string> unplugged() const;

  // Plugs a key in: an unplugged one comes back as it was, an unknown one is
  // made empty (no PIN) with the CSP name given. 0, -1102 or -352.
  int plug(const std::string& mediaId, const std::string& csp);
  int unplug(const std::string& mediaId);  // 0, -101, -352
  int wipe(const std::string& mediaId);    // destroys the key, plugged or not: 0, -101, -352

  // 0, -101 (no such plugged key), -302 (corrupt).
  int readToken(const std::string& mediaId, TokenState& state) const;
  int writeToken(const TokenState& state);  // 0, -352
  // All key pairs in creation order: 0, -101, -302 (any file corrupt).
  int readObjects(const std::string& mediaId, std::vector<KeyObject>& objects) const;
  int writeObject(const std::string& mediaId, const KeyObject& object);  // 0, -352
  int removeObject(const std::string& mediaId, const std::string& id);   // 0, -352
  int removeAllObjects(const std::string& mediaId);                      // 0, -352

 private:
  std::filesystem::path keyDir(const std::string& mediaId) const { return root_ / mediaId; }
  std::filesystem::path parkDir() const { return root_ / ".unplugged"; }
  std::filesystem::path root_;
};

}  // namespace softkey
