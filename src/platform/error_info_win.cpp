// Windows: CreateErrorInfo, SetErrorInfo, ProgIDFromCLSID.
#include <windows.h>
#include <oleauto.h>
#include <objbase.h>

#include <cstring>

#include "platform/error_info.h"

namespace vt {

namespace {
GUID toGuid(const Guid& g) {
  GUID out;
  static_assert(sizeof out == 16);
  std::memcpy(&out, g.data(), 16);
  return out;
}
}  // namespace

bool setErrorInfo(const Guid& guid, const std::u16string* source, const std::u16string& description) noexcept {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create)) || !create) return false;
  const GUID g = toGuid(guid);
  create->SetGUID(g);
  if (source) create->SetSource(const_cast<LPOLESTR>(reinterpret_cast<const wchar_t*>(source->c_str())));
  create->SetDescription(const_cast<LPOLESTR>(reinterpret_cast<const wchar_t*>(description.c_str())));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
  return true;
}

void clearErrorInfo() noexcept { SetErrorInfo(0, nullptr); }

std::optional<std::u16string> progIdFromClsid(const Guid& clsid) noexcept {
  LPOLESTR progId = nullptr;
  const GUID g = toGuid(clsid);
  if (FAILED(ProgIDFromCLSID(g, &progId)) || !progId) return std::nullopt;
  std::optional<std::u16string> out;
  try {
    out = std::u16string(reinterpret_cast<const char16_t*>(progId));
  } catch (...) {
  }
  CoTaskMemFree(progId);
  return out;
}

std::optional<ErrorInfoRecord> takeErrorInfo() noexcept {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return std::nullopt;
  std::optional<ErrorInfoRecord> out;
  try {
    ErrorInfoRecord r;
    GUID g{};
    info->GetGUID(&g);
    std::memcpy(r.guid.data(), &g, 16);
    BSTR s = nullptr;
    if (SUCCEEDED(info->GetSource(&s)) && s) r.source.assign(reinterpret_cast<const char16_t*>(s), SysStringLen(s));
    SysFreeString(s);
    s = nullptr;
    if (SUCCEEDED(info->GetDescription(&s)) && s)
      r.description.assign(reinterpret_cast<const char16_t*>(s), SysStringLen(s));
    SysFreeString(s);
    out = std::move(r);
  } catch (...) {
  }
  info->Release();
  return out;
}

}  // namespace vt
