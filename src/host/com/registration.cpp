#include "host/com/registration.h"

#include <string>
#include <string_view>

#include "core/identity.h"
#include "host/com/com_module.h"
#include "host/com/type_library.h"
#include "platform/own_module.h"
#include "platform/registry.h"
#include "registrar/install_switch.h"
#include "registrar/registrar_script.h"

namespace vt::com {

namespace {

constexpr int kAppIdScript = 101;
constexpr int kClassScript = 102;

// Registration runs in the system default locale, whatever the caller's.
class SystemLocale {
 public:
  SystemLocale() : saved_(GetThreadLocale()) { SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
  ~SystemLocale() { SetThreadLocale(saved_); }
  SystemLocale(const SystemLocale&) = delete;
  SystemLocale& operator=(const SystemLocale&) = delete;

 private:
  LCID saved_;
};

// The DLL's full path. A path of MAX_PATH characters or more is refused
// rather than registered cut short.
HRESULT modulePath(std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(ownModule(), buffer, MAX_PATH);
  if (n == 0) return HRESULT_FROM_WIN32(GetLastError());
  if (n >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  path.assign(buffer, n);
  return S_OK;
}

HRESULT loadScript(int id, std::string_view& text) {
  HMODULE module = ownModule();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
  if (!found) return HRESULT_FROM_WIN32(GetLastError());
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return HRESULT_FROM_WIN32(GetLastError());
  text = std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found));
  return S_OK;
}

HRESULT runScript(int id, bool registering) {
  std::wstring path;
  HRESULT hr = modulePath(path);
  if (FAILED(hr)) return hr;
  std::string_view text;
  if (FAILED(hr = loadScript(id, text))) return hr;
  const rgs::Replacements replacements{
      {u"APPID", kAppidText},
      {u"MODULE", std::u16string(reinterpret_cast<const char16_t*>(path.c_str()), path.size())}};
  rgs::Script script;
  std::string error;
  if (!rgs::parseScript(text, replacements, script, error)) return rgs::kMalformedScript;
  const rgs::Placement placement = perUserRegistration() ? rgs::Placement::perUser() : rgs::Placement{};
  const RegStatus s = registering ? rgs::registerScript(systemRegistry(), placement, script)
                                  : rgs::unregisterScript(systemRegistry(), placement, script);
  return rgs::hresultFromRegStatus(s);
}

HRESULT typeLibrary(bool registering) {
  std::wstring path;
  HRESULT hr = modulePath(path);
  if (FAILED(hr)) return hr;
  return registering ? registerTypeLibrary(path, perUserRegistration())
                     : unregisterTypeLibrary(path, perUserRegistration());
}

}  // namespace

HRESULT registerServer() noexcept {
  try {
    SystemLocale locale;
    HRESULT hr = runScript(kAppIdScript, true);
    if (SUCCEEDED(hr)) hr = runScript(kClassScript, true);
    if (SUCCEEDED(hr)) hr = typeLibrary(true);
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT unregisterServer() noexcept {
  try {
    SystemLocale locale;
    HRESULT hr = runScript(kClassScript, false);
    if (SUCCEEDED(hr)) hr = typeLibrary(false);
    if (SUCCEEDED(hr)) hr = runScript(kAppIdScript, false);
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT installServer(bool install, const wchar_t* commandLine) noexcept {
  if (isPerUserSwitch(reinterpret_cast<const char16_t*>(commandLine))) switchToPerUserRegistration();
  if (!install) return unregisterServer();
  const HRESULT hr = registerServer();
  if (FAILED(hr)) unregisterServer();  // removes what was written; its own result does not matter
  return hr;
}

}  // namespace vt::com
