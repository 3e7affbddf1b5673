// The byte layouts of the store's files, without the files: the key's state
// (token.txt), a key pair (objects/<id>.obj) and the commit journal
// (objects/commit.txt) that makes a change of several key pairs all or none.
// The texts come from disk, where another process or a damaged disk may
// have left anything: every reader checks every field.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace softkey {

// How the PIN is turned into the verifier and the sealing key: scrypt for
// every PIN set now; PBKDF2-HMAC-SHA256 for a PIN set by an earlier module,
// until the key's PIN is next set.
enum class PinKdf { Pbkdf2, Scrypt };

struct ScryptCost {
  uint64_t n = 0;  // a power of two
  uint32_t r = 0, p = 0;
  bool operator==(const ScryptCost&) const = default;
};

// The costs a stored key may name: a file asking for more would make every
// try take the machine's memory (the store is the user's to change).
constexpr uint64_t kScryptMaxN = 1u << 20;
constexpr uint32_t kScryptMaxR = 32, kScryptMaxP = 16;
constexpr uint64_t kScryptMaxMemory = 256ull << 20;  // 128 * N * r bytes
bool acceptableScryptCost(const ScryptCost& cost);

// The key's own state.
struct TokenState {
  std::string mediaId;
  Bytes idValue;      // GetIDValue's answer: 16 random bytes made at the first plug, kept for good
  std::string csp;    // the CSP name the key reports
  bool hasPin = false;
  PinKdf pinKdf = PinKdf::Scrypt;
  Bytes pinSalt;
  int pinIterations = 0;  // PBKDF2's rounds (keys whose PIN was set before scrypt)
  ScryptCost scrypt;      // scrypt's parameters
  Bytes pinVerifier;  // first half of the derived key; the second half encrypts the private keys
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

// A change of the key pairs: these written (whole), these removed.
struct ObjectCommit {
  std::vector<std::string> writes;
  std::vector<std::string> removes;
};

// A key pair's file name: 16 lower-case hexadecimal digits.
bool isObjectId(std::string_view id);

// Each reader: true when the text is a sound record of its kind, `out`
// then holding it; false otherwise, `out` untouched. Writers throw
// std::invalid_argument for a value that cannot be written on one line,
// or that its reader would refuse (a key pair's order past nine digits).
bool readTokenText(std::string_view text, const std::string& mediaId, TokenState& out);
std::string tokenText(const TokenState& state);
bool readObjectText(std::string_view text, const std::string& id, KeyObject& out);
std::string objectText(const KeyObject& object);
// Every name in a journal is an object ID, so that none can lead out of the folder.
bool readCommitText(std::string_view text, ObjectCommit& out);
std::string commitText(const ObjectCommit& commit);

}  // namespace softkey
