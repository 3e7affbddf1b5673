// WritePKCS7: the user's certificates out of the authority's PKCS#7 answer
// (one to three texts joined by "||"), handed to the module to write.
#include <string>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "vartok/key_module.h"
#include "enrol/pkcs7_certificate.h"
#include "codec/split.h"
#include "platform/codepage.h"

namespace vt {

namespace {
// The certificate texts of all pieces, each ending in LF, joined by "||".
StatusCode joinCertificates(const std::string& pkcs7, std::string& joined) {
  // The joined texts get the room they need: a result longer than the input
  // plus 100 bytes (certificates of several kilobytes sent without line
  // breaks) is written whole rather than cut.
  joined.reserve(pkcs7.size() + 100);
  bool first = true;
  // A "||" at the very start does not split: the whole text is one piece.
  for (std::string_view piece : splitJoined(pkcs7, {.maxPieces = 3, .leadingSplits = false, .splitsAfterSplit = false})) {
    if (!first) joined += "||";
    first = false;
    std::string text;
    if (GetCertFromPKCS7(piece, text) != status::kOk) return status::kBadParameter;
    joined += text;
  }
  return joined.size() > static_cast<std::size_t>(INT32_MAX) ? status::kBadParameter : status::kOk;
}
}  // namespace

HResult Control::WritePKCS7(BstrIn szPkcs7, BstrIn szKeyType, BstrIn szKeySN, int32_t* longResult) noexcept {
  if (!longResult) return kEPointer;
  // longResult always carries the member's status, as errorNo does after the
  // call (also when memory runs out part way).
  *longResult = status::kNoMemory;
  return memberEdge(env_, MemberId::WritePKCS7, [&]() -> HResult {
    const std::string pkcs7 = toThreadAnsi(bstrWhole(szPkcs7));
    const std::string serial = toThreadAnsi(bstrWhole(szKeySN));
    const std::u16string type = bstrToNul(szKeyType);
    const ModuleStatus code =
        withExport<VtWritePKCS7Fn>(env_, type, ModuleFile::Hard, "WritePKCS7", [&](VtWritePKCS7Fn write) {
          std::string joined;
          const StatusCode joinedCode = joinCertificates(pkcs7, joined);
          if (joinedCode != status::kOk) return joinedCode;
          return write(serial.c_str(), joined.c_str(), static_cast<int>(joined.size()));
        });
    *longResult = code;
    // The call path's three failures have texts of this member's own.
    if (!code.ok()) return publishError(code, messageOf(code, true));
    setErrorNo(status::kOk);
    return kSOk;
  }, longResult);
}

}  // namespace vt
