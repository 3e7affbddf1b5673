// The key's state and key pair files as read back from disk: each sound
// file reads, and a file with any one field missing, malformed or of the
// wrong size is refused whole (the caller then reports the key corrupt).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "store_records.h"

namespace softkey {
namespace {

// A sound file of the given magic and fields, one "name=value" a line.
std::string recordText(const char* magic, std::initializer_list<std::string> lines) {
  std::string text = std::string(magic) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const std::string kId = "id=00112233445566778899aabbccddeeff";
const std::string kCsp = "csp=Vartok Soft Key CSP";
const std::string kSalt = "pin.salt=0f0e0d0c0b0a09080706050403020100";
const std::string kVerifier = "pin.verifier=" + std::string(64, 'a');
const std::string kIterations = "pin.iterations=100000";
const std::string kTries = "pin.tries=5";

std::string token(std::initializer_list<std::string> lines) { return recordText("vartok-softkey-token 1", lines); }

TEST(StoreRecords, TokensReadWhenEveryFieldIsSound) {
  const struct {
    const char* name;
    std::string text;
    bool hasPin;
    int tries;
  } cases[] = {
      {"no PIN yet", token({kId, kCsp}), false, 0},
      {"a PIN", token({kId, kCsp, kSalt, kVerifier, kIterations, kTries}), true, 5},
      {"locked", token({kId, kCsp, kSalt, kVerifier, kIterations, "pin.tries=0"}), true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TokenState s;
    ASSERT_TRUE(readTokenText(c.text, "SK1", s));
    EXPECT_EQ(s.mediaId, "SK1");
    EXPECT_EQ(s.idValue, *fromHex("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(s.csp, "Vartok Soft Key CSP");
    EXPECT_EQ(s.hasPin, c.hasPin);
    EXPECT_EQ(s.triesLeft, c.tries);
    if (c.hasPin) {
      EXPECT_EQ(s.pinSalt.size(), 16u);
      EXPECT_EQ(s.pinVerifier, Bytes(32, 0xaa));
      EXPECT_EQ(s.pinIterations, 100000);
    }
  }
}

// A PIN set now names scrypt and its cost; one set by the earlier module
// names PBKDF2's rounds alone. Either reads, and is written back as it was.
TEST(StoreRecords, TheTwoFormsOfAPinReadAndWriteBack) {
  const std::string scrypt = "pin.kdf=scrypt", n = "pin.scrypt.n=65536", r = "pin.scrypt.r=8", p = "pin.scrypt.p=1";
  const struct {
    const char* name;
    std::string text;
    PinKdf kdf;
    ScryptCost cost;
    int iterations;
  } cases[] = {
      {"scrypt", token({kId, kCsp, kSalt, kVerifier, scrypt, n, r, p, kTries}), PinKdf::Scrypt, {65536, 8, 1}, 0},
      {"scrypt at the largest cost taken",
       token({kId, kCsp, kSalt, kVerifier, scrypt, "pin.scrypt.n=262144", r, "pin.scrypt.p=16", kTries}),
       PinKdf::Scrypt, {262144, 8, 16}, 0},
      {"PBKDF2 of the earlier module", token({kId, kCsp, kSalt, kVerifier, kIterations, kTries}), PinKdf::Pbkdf2, {}, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TokenState s;
    ASSERT_TRUE(readTokenText(c.text, "SK1", s));
    EXPECT_EQ(s.pinKdf, c.kdf);
    EXPECT_TRUE(s.scrypt == c.cost);
    EXPECT_EQ(s.pinIterations, c.iterations);
    TokenState again;
    ASSERT_TRUE(readTokenText(tokenText(s), "SK1", again));
    EXPECT_EQ(again.pinKdf, c.kdf);
    EXPECT_TRUE(again.scrypt == c.cost);
    EXPECT_EQ(again.pinIterations, c.iterations);
    EXPECT_EQ(tokenText(again).find("pin.iterations") != std::string::npos, c.kdf == PinKdf::Pbkdf2);
  }
}

// A cost the module would not take: a file asking for it is corrupt, and
// no state with it is written.
TEST(StoreRecords, ScryptCostsOutOfBoundsAreRefused) {
  const std::string scrypt = "pin.kdf=scrypt", n = "pin.scrypt.n=65536", r = "pin.scrypt.r=8", p = "pin.scrypt.p=1";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"another KDF", token({kId, kCsp, kSalt, kVerifier, "pin.kdf=argon2", n, r, p, kTries})},
      {"N not a power of two", token({kId, kCsp, kSalt, kVerifier, scrypt, "pin.scrypt.n=65535", r, p, kTries})},
      {"N of 1", token({kId, kCsp, kSalt, kVerifier, scrypt, "pin.scrypt.n=1", r, p, kTries})},
      {"N past 2^20", token({kId, kCsp, kSalt, kVerifier, scrypt, "pin.scrypt.n=2097152", r, p, kTries})},
      {"more than 256 MiB", token({kId, kCsp, kSalt, kVerifier, scrypt, "pin.scrypt.n=1048576", "pin.scrypt.r=4", p, kTries})},
      {"r of 0", token({kId, kCsp, kSalt, kVerifier, scrypt, n, "pin.scrypt.r=0", p, kTries})},
      {"p past 16", token({kId, kCsp, kSalt, kVerifier, scrypt, n, r, "pin.scrypt.p=17", kTries})},
      {"no p", token({kId, kCsp, kSalt, kVerifier, scrypt, n, r, kTries})},
      {"both forms at once", token({kId, kCsp, kSalt, kVerifier, scrypt, n, r, p, kIterations, kTries})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TokenState s;
    s.csp = "untouched";
    EXPECT_FALSE(readTokenText(c.text, "SK1", s));
    EXPECT_EQ(s.csp, "untouched");
  }
  TokenState unfit;
  unfit.mediaId = "SK1";
  unfit.idValue = Bytes(16, 1);
  unfit.csp = "c";
  unfit.hasPin = true;
  unfit.pinSalt = Bytes(16, 2);
  unfit.pinVerifier = Bytes(32, 3);
  unfit.scrypt = {3, 8, 1};
  EXPECT_THROW(tokenText(unfit), std::invalid_argument);
}

TEST(StoreRecords, TokensWithAnyFieldUnsoundAreRefused) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"another version", recordText("vartok-softkey-token 2", {kId, kCsp})},
      {"no ID", token({kCsp})},
      {"an ID of 15 bytes", token({"id=00112233445566778899aabbccddee", kCsp})},
      {"an ID not hex", token({"id=0011223344556677889900aabbccddzz", kCsp})},
      {"no CSP name", token({kId})},
      {"an empty CSP name", token({kId, "csp="})},
      {"a salt of 15 bytes", token({kId, kCsp, "pin.salt=0f0e0d0c0b0a090807060504030201", kVerifier, kIterations, kTries})},
      {"a salt and no verifier", token({kId, kCsp, kSalt, kIterations, kTries})},
      {"a verifier of 31 bytes", token({kId, kCsp, kSalt, "pin.verifier=" + std::string(62, 'a'), kIterations, kTries})},
      {"no iterations", token({kId, kCsp, kSalt, kVerifier, kTries})},
      {"no iterations at all (0)", token({kId, kCsp, kSalt, kVerifier, "pin.iterations=0", kTries})},
      {"no tries", token({kId, kCsp, kSalt, kVerifier, kIterations})},
      {"negative tries", token({kId, kCsp, kSalt, kVerifier, kIterations, "pin.tries=-1"})},
      {"tries not a number", token({kId, kCsp, kSalt, kVerifier, kIterations, "pin.tries=5x"})},
      {"tries past an int", token({kId, kCsp, kSalt, kVerifier, kIterations, "pin.tries=99999999999"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TokenState s;
    s.csp = "untouched";
    EXPECT_FALSE(readTokenText(c.text, "SK1", s));
    EXPECT_EQ(s.csp, "untouched");
  }
}

const std::string kSeq = "seq=3";
const std::string kKind = "kind=EC256";
const std::string kSubject = "subject=CN=Alice,O=Bank";
const std::string kPublic = "public=" + EncodeBase64Line(Bytes(91, 0x30));
const std::string kPrivate = "private=" + EncodeBase64Line(Bytes(29, 0x5a));  // IV, tag and one byte
const std::string kCertificate = "certificate=" + EncodeBase64Line(Bytes(10, 0x30));
constexpr const char* kObjectId = "0123456789abcdef";

std::string object(std::initializer_list<std::string> lines) { return recordText("vartok-softkey-object 1", lines); }

TEST(StoreRecords, KeyPairsReadWithOrWithoutACertificate) {
  const struct {
    const char* name;
    std::string text;
    std::size_t certificateBytes;
  } cases[] = {
      {"temporary", object({kSeq, kKind, kSubject, kPublic, kPrivate}), 0},
      {"with its certificate", object({kSeq, kKind, kSubject, kPublic, kPrivate, kCertificate}), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyObject o;
    ASSERT_TRUE(readObjectText(c.text, kObjectId, o));
    EXPECT_EQ(o.id, kObjectId);
    EXPECT_EQ(o.seq, 3);
    EXPECT_EQ(o.kind, "EC256");
    EXPECT_EQ(o.requestSubject, "CN=Alice,O=Bank");
    EXPECT_EQ(o.publicKey, Bytes(91, 0x30));
    EXPECT_EQ(o.sealedPrivateKey, Bytes(29, 0x5a));
    EXPECT_EQ(o.certificate.size(), c.certificateBytes);
  }
}

TEST(StoreRecords, KeyPairsWithAnyFieldUnsoundAreRefused) {
  const std::string sound = object({kSeq, kKind, kSubject, kPublic, kPrivate});
  const struct {
    const char* name;
    std::string text;
    const char* id;
  } cases[] = {
      {"a file name that is no object ID", sound, "0123456789ABCDEF"},
      {"a file name with a path in it", sound, "../0123456789abc"},
      {"no order", object({kKind, kSubject, kPublic, kPrivate}), kObjectId},
      {"an order not a number", object({"seq=3a", kKind, kSubject, kPublic, kPrivate}), kObjectId},
      {"no kind", object({kSeq, kSubject, kPublic, kPrivate}), kObjectId},
      {"no subject", object({kSeq, kKind, kPublic, kPrivate}), kObjectId},
      {"no public key", object({kSeq, kKind, kSubject, kPrivate}), kObjectId},
      {"a public key not base64", object({kSeq, kKind, kSubject, "public=!!!!", kPrivate}), kObjectId},
      {"no private key", object({kSeq, kKind, kSubject, kPublic}), kObjectId},
      {"a sealed private key of IV and tag only",
       object({kSeq, kKind, kSubject, kPublic, "private=" + EncodeBase64Line(Bytes(28, 0x5a))}), kObjectId},
      {"a certificate not base64", object({kSeq, kKind, kSubject, kPublic, kPrivate, "certificate=A"}), kObjectId},
      {"an empty certificate", object({kSeq, kKind, kSubject, kPublic, kPrivate, "certificate="}), kObjectId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyObject o;
    o.kind = "untouched";
    EXPECT_FALSE(readObjectText(c.text, c.id, o));
    EXPECT_EQ(o.kind, "untouched");
  }
}

TEST(StoreRecords, KeyPairsAreWrittenOnlyInAFormThatReadsBack) {
  KeyObject o;
  o.id = kObjectId;
  o.kind = "EC256";
  o.requestSubject = "CN=Alice";
  o.publicKey = Bytes(91, 0x30);
  o.sealedPrivateKey = Bytes(29, 0x5a);
  for (long seq : {0L, 999'999'999L}) {
    SCOPED_TRACE(seq);
    o.seq = seq;
    KeyObject back;
    ASSERT_TRUE(readObjectText(objectText(o), kObjectId, back));
    EXPECT_EQ(back.seq, seq);
  }
  for (long seq : {-1L, 1'000'000'000L}) {
    SCOPED_TRACE(seq);
    o.seq = seq;
    EXPECT_THROW(objectText(o), std::invalid_argument);
  }
}

}  // namespace
}  // namespace softkey
