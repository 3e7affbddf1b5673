// The software key's store records (token.txt, objects/*.obj and the commit
// journal: files another process, or a damaged disk, may have written).
// What must hold: a record that parses is written out and parsed again to
// the same fields; a token, key pair or journal that reads is written out
// and reads the same again; a journal names key pairs only.
#include <cstdint>
#include <string>

#include "bytes.h"
#include "fuzz_check.h"
#include "record_file.h"
#include "store_records.h"

using namespace softkey;
using vt::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (std::string_view magic : {"vartok-softkey-token 1", "vartok-softkey-object 1", "vartok-softkey-commit 1"}) {
    const auto record = parseRecord(text, magic);
    if (!record) continue;
    const std::string again = formatRecord(*record, magic);
    const auto reparsed = parseRecord(again, magic);
    check(reparsed && reparsed->fields == record->fields, "written out and parsed: the same fields");
  }

  // Each kind of file: what reads is written out and reads the same again.
  TokenState token;
  if (readTokenText(text, "SK1", token)) {
    TokenState again;
    check(readTokenText(tokenText(token), "SK1", again), "a token written out reads again");
    check(again.idValue == token.idValue && again.csp == token.csp && again.hasPin == token.hasPin &&
              again.pinSalt == token.pinSalt && again.pinVerifier == token.pinVerifier &&
              again.pinKdf == token.pinKdf && again.scrypt == token.scrypt &&
              again.pinIterations == token.pinIterations && again.triesLeft == token.triesLeft,
          "the same token");
  }
  KeyObject object;
  if (readObjectText(text, "0123456789abcdef", object)) {
    KeyObject again;
    check(readObjectText(objectText(object), object.id, again), "a key pair written out reads again");
    check(again.seq == object.seq && again.kind == object.kind && again.requestSubject == object.requestSubject &&
              again.publicKey == object.publicKey && again.sealedPrivateKey == object.sealedPrivateKey &&
              again.certificate == object.certificate,
          "the same key pair");
  }
  ObjectCommit commit;
  if (readCommitText(text, commit)) {
    for (const auto& id : commit.writes) check(isObjectId(id), "a journal names key pairs only");
    for (const auto& id : commit.removes) check(isObjectId(id), "a journal names key pairs only");
    ObjectCommit again;
    check(readCommitText(commitText(commit), again) && again.writes == commit.writes &&
              again.removes == commit.removes,
          "the same journal");
  }

  return 0;
}
