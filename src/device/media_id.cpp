// Media IDs and key counts of one key type or of all of them, and
// getDevicePID, which does nothing.
#include "device/media_id.h"

#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "core/module_calls.h"
#include "core/module_exports.h"
#include "platform/error_info.h"
#include "device/type_walk.h"
#include "core/log_scope.h"
#include "platform/codepage.h"

namespace vt {

namespace {
constexpr std::size_t kMediaIdBuffer = 2600;
}  // namespace

ShellNumAnswer getShellNum(const Env& env, const KeyTypeRef& type) {
  LogScope log(env.log, "vartok: _getShellNum enter", "vartok: _getShellNum leave", "begin strType =%s",
               toThreadAnsi(type.code).c_str());
  ShellNumAnswer answer;
  std::string text;
  answer.code = withExport<VtGetMediaIDFn>(env, type, ModuleFile::Hard, "GetMediaID", [&](VtGetMediaIDFn getMediaId) {
    std::vector<char> buffer;
    // 2,600 bytes with the length 2,600; one retry of exactly (length + 1)
    // bytes when the module answers -1101 asking for more. A size that
    // cannot be had fails this type alone, so that a walk over all types
    // goes on.
    const StatusCode c = callWithRetryOrNoMemory(kMediaIdBuffer, static_cast<int>(kMediaIdBuffer),
                                                 [&](char* out, int* size) { return getMediaId(out, size); }, buffer);
    // Up to the first NUL and never past the buffer, whatever the module wrote.
    if (c == status::kOk) text = textInBuffer(buffer);
    return c;
  });
  if (answer.code != status::kOk) return answer;
  answer.mediaIds = fromThreadAnsi(text);
  log.leave("end psMediaID =%s", text.c_str());
  return answer;
}

ListNumAnswer getListNum(const Env& env, const KeyTypeRef& type) {
  LogScope log(env.log, "vartok: _getListNum enter", "vartok: _getListNum leave", "begin strType =%s",
               toThreadAnsi(type.code).c_str());
  ListNumAnswer answer;
  answer.code = withExport<VtGetListNumFn>(env, type, ModuleFile::Hard, "GetListNum", [&](VtGetListNumFn getListNum) {
    answer.count = getListNum();
    return status::kOk;
  });
  if (answer.code != status::kOk) return answer;
  log.leave("end nCount =%x", static_cast<unsigned>(answer.count));
  return answer;
}

HResult Control::getMediaID(BstrIn bstrType, Bstr* bstrShellNum) noexcept {
  if (!bstrShellNum) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    LogScope log(env_.log, "vartok: getMediaID enter", "vartok: getMediaID leave", "begin strType = %s",
                 toThreadAnsi(type).c_str());
    const ShellNumAnswer answer = getShellNum(env_, type);
    setErrorNo(answer.code);
    putBstr(bstrShellNum, answer.mediaIds);  // empty unless the code is 0
    log.leave("end strShellNum = %s ", toThreadAnsi(answer.mediaIds).c_str());
    return kSOk;
  });
}

HResult Control::getAllMediaID(Bstr* bstrShellNum) noexcept {
  if (!bstrShellNum) return kEPointer;
  return memberEdge(env_, Report::HResultOnly, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllMediaID enter", "vartok: getAllMediaID leave", "begin");
    StatusCode code = status::kOk;
    setErrorNo(code);
    std::u16string all;
    reverseTypeWalk(env_, [&](const KeyTypeRef& typeCode) {
      const ShellNumAnswer answer = getShellNum(env_, typeCode);
      // A type that fails or has no key is passed over, unreported.
      if (answer.code != status::kOk || answer.mediaIds.empty()) return true;
      if (isTypeOneCode(typeCode)) {
        all.clear();
        code = status::kTypeOneKey;
        setErrorNo(code);
        return false;
      }
      all += answer.mediaIds;
      all += u'|';
      return true;
    });
    if (!all.empty()) all.pop_back();
    log.leave("end strAllShellNum = %s", toThreadAnsi(all).c_str());
    if (code != status::kOk) {
      // The failure goes back as the HRESULT, so the out value must not carry
      // an allocation the caller will never free: a null BSTR, which is the
      // empty string.
      *bstrShellNum = nullptr;
      clearErrorInfo();  // the script host must not pair -10009 with an older message
      return code;
    }
    putBstr(bstrShellNum, all);
    return kSOk;
  });
}

HResult Control::getMediaIDCounts(BstrIn bstrType, int32_t* longKeyCount) noexcept {
  if (!longKeyCount) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    LogScope log(env_.log, "vartok: getMediaIDCounts enter", "vartok: getMediaIDCounts leave", "begin strType =%s",
                 toThreadAnsi(type).c_str());
    const ListNumAnswer answer = getListNum(env_, type);
    *longKeyCount = answer.count;
    setErrorNo(answer.code);
    log.leave("end longKeyCount =%x", static_cast<unsigned>(answer.count));
    return kSOk;
  });
}

HResult Control::getAllMediaIDCounts(int32_t* longKeyCount) noexcept {
  if (!longKeyCount) return kEPointer;
  return memberEdge(env_, Report::HResultOnly, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllMediaIDCounts enter", "vartok: getAllMediaIDCounts leave", "begin");
    StatusCode code = status::kOk;
    setErrorNo(code);
    // Summed with 32-bit wrap-around: the counts are the modules' own words,
    // and a signed overflow must not be undefined.
    uint32_t total = 0;
    reverseTypeWalk(env_, [&](const KeyTypeRef& typeCode) {
      const ListNumAnswer answer = getListNum(env_, typeCode);  // its code is not used
      if (answer.count > 0 && isTypeOneCode(typeCode)) {
        total = 0;
        code = status::kTypeOneKey;
        setErrorNo(code);
        return false;
      }
      total += static_cast<uint32_t>(answer.count);
      return true;
    });
    *longKeyCount = static_cast<int32_t>(total);
    log.leave("end count = %x", static_cast<unsigned>(total));
    if (code != status::kOk) clearErrorInfo();  // no older message goes with -10009
    return code;
  });
}

HResult Control::getDevicePID(Bstr* pszPIDs) noexcept {
  if (!pszPIDs) return kEPointer;
  // Nothing to report: no value, errorNo untouched, no module.
  return openMemberEdge(env_, Report::None, []() -> HResult { return kSOk; });
}

}  // namespace vt
