#include "device/media_id.h"

#include <vector>

#include "core/log_scope.h"
#include "core/module_call.h"
#include "core/module_calls.h"
#include "vartok/key_module.h"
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
  auto fetch = [&](VtGetMediaIDFn getMediaId) {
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
  };
  answer.code = withExport<VtGetMediaIDFn>(env, type, ModuleFile::Hard, "GetMediaID", fetch);
  if (answer.code != status::kOk) return answer;
  answer.mediaIds = fromThreadAnsi(text);
  log.leave("end psMediaID =%s", text.c_str());
  return answer;
}

ListNumAnswer getListNum(const Env& env, const KeyTypeRef& type) {
  LogScope log(env.log, "vartok: _getListNum enter", "vartok: _getListNum leave", "begin strType =%s",
               toThreadAnsi(type.code).c_str());
  ListNumAnswer answer;
  auto count = [&](VtGetListNumFn getListNum) {
    answer.count = getListNum();
    return status::kOk;
  };
  answer.code = withExport<VtGetListNumFn>(env, type, ModuleFile::Hard, "GetListNum", count);
  if (answer.code != status::kOk) return answer;
  log.leave("end nCount =%x", static_cast<unsigned>(answer.count));
  return answer;
}

}  // namespace vt
