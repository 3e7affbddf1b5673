// Linux: the thread's error information is a record tests can read; the
// ProgID comes from the in-memory registry's HKCR\CLSID\{clsid}\ProgID.
#include "platform/error_info.h"
#include "platform/guid_text.h"
#include "platform/registry.h"

namespace vt {

namespace {
thread_local std::optional<ErrorInfoRecord> t_errorInfo;
}

bool setErrorInfo(const Guid& guid, const std::u16string* source, const std::u16string& description) noexcept {
  try {
    ErrorInfoRecord r;
    r.guid = guid;
    if (source) r.source = *source;
    r.description = description;
    t_errorInfo = std::move(r);
    return true;
  } catch (...) {
    return false;
  }
}

void clearErrorInfo() noexcept { t_errorInfo.reset(); }

std::optional<std::u16string> progIdFromClsid(const Guid& clsid) noexcept {
  try {
    std::u16string value;
    if (readString(systemRegistry(), Hive::ClassesRoot, u"CLSID\\" + guidToText(clsid) + u"\\ProgID", u"", value))
      return value;
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<ErrorInfoRecord> takeErrorInfo() noexcept {
  std::optional<ErrorInfoRecord> r = std::move(t_errorInfo);
  t_errorInfo.reset();
  return r;
}

}  // namespace vt
