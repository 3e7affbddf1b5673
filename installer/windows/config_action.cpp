// The Windows package's configuration custom actions. Each reads its property
// itself (immediate actions) or the CustomActionData the package set from it
// (deferred ones), checks it with config_values.h and writes the registry
// through the API, so a value reaches the registry exactly as given or the
// install stops with a message; no property becomes part of a command line
// except as one argument quoted by commandLineArgument.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <optional>
#include <string>
#include <vector>

#include "codec/command_line.h"
#include "config_values.h"

namespace {

std::wstring wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
std::u16string narrow16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// A property's value; nullopt when it cannot be read.
std::optional<std::wstring> property(MSIHANDLE install, const wchar_t* name) {
  DWORD size = 0;
  wchar_t empty[1] = {};
  UINT r = MsiGetPropertyW(install, name, empty, &size);
  if (r == ERROR_SUCCESS) return std::wstring();
  if (r != ERROR_MORE_DATA) return std::nullopt;
  std::wstring value(size + 1, L'\0');
  DWORD capacity = size + 1;
  if (MsiGetPropertyW(install, name, value.data(), &capacity) != ERROR_SUCCESS) return std::nullopt;
  value.resize(capacity);
  return value;
}

// The message goes to the log and, with a user interface, to an error box;
// the action's failure then ends the install.
UINT fail(MSIHANDLE install, const std::string& message) {
  const std::wstring text = L"Vartok: " + std::wstring(message.begin(), message.end());
  if (MSIHANDLE record = MsiCreateRecord(1)) {
    MsiRecordSetStringW(record, 0, text.c_str());
    MsiProcessMessage(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), record);
    MsiCloseHandle(record);
  }
  return ERROR_INSTALL_FAILURE;
}

class Key {
 public:
  explicit Key(REGSAM view) {
    status_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(vt::msi::kPolicyKey).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | view, nullptr, &key_, nullptr);
  }
  ~Key() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  LONG set(std::u16string_view name, DWORD type, const std::u16string& data) {
    if (status_ != ERROR_SUCCESS) return status_;
    return RegSetValueExW(key_, wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(char16_t)));
  }

 private:
  HKEY key_ = nullptr;
  LONG status_ = ERROR_INVALID_HANDLE;
};

// Both registry views: the x86 and the x64 control each read their own.
UINT writeBoth(MSIHANDLE install, std::u16string_view name, DWORD type, const std::u16string& data) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    Key key(view);
    if (LONG r = key.set(name, type, data); r != ERROR_SUCCESS)
      return fail(install, "cannot write HKLM\\SOFTWARE\\Orvane\\VartokPolicy (error " + std::to_string(r) + ")");
  }
  return ERROR_SUCCESS;
}

// The browser properties packed as the package passes them to the deferred
// action (config_values.h, parseBrowserPolicies).
std::optional<std::wstring> packedBrowserProperties(MSIHANDLE install) {
  std::wstring packed;
  const wchar_t* names[] = {L"CHROMEEXTENSION", L"CHROMIUMEXTENSION", L"EDGEEXTENSION", L"FIREFOXEXTENSION",
                            L"EXTENSIONID", L"EXTENSIONUPDATEURL", L"FIREFOXXPIURL"};
  for (const wchar_t* name : names) {
    auto v = property(install, name);
    if (!v) return std::nullopt;
    if (v->find(L'\t') != std::wstring::npos) return std::nullopt;
    if (!packed.empty() || name != names[0]) packed += L'\t';
    packed += *v;
  }
  return packed;
}

class AnyKey {
 public:
  AnyKey(const std::u16string& path, REGSAM access, bool create) {
    const std::wstring p = wide(path);
    status_ = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, p.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
                     : RegOpenKeyExW(HKEY_LOCAL_MACHINE, p.c_str(), 0, access, &key_);
  }
  ~AnyKey() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  AnyKey(const AnyKey&) = delete;
  AnyKey& operator=(const AnyKey&) = delete;
  bool open() const { return status_ == ERROR_SUCCESS; }
  LONG status() const { return status_; }
  HKEY get() const { return key_; }
  LONG setString(const std::u16string& name, const std::u16string& value) {
    std::u16string data = value;
    data.push_back(u'\0');
    return RegSetValueExW(key_, wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(char16_t)));
  }
  // The REG_SZ values, name and data.
  std::vector<std::pair<std::u16string, std::u16string>> strings() const {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD nameLen = 256, type = 0, bytes = 0;
      if (RegEnumValueW(key_, i, name, &nameLen, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
      std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
      nameLen = 256;
      DWORD size = bytes;
      if (RegEnumValueW(key_, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
          ERROR_SUCCESS)
        break;
      if (type != REG_SZ) continue;
      data.resize(wcsnlen(data.c_str(), size / sizeof(wchar_t)));
      out.emplace_back(narrow16(name), narrow16(data));
    }
    return out;
  }

 private:
  HKEY key_ = nullptr;
  LONG status_ = ERROR_INVALID_HANDLE;
};

std::u16string operator/(std::u16string_view a, std::u16string_view b) {
  std::u16string out(a);
  out += u'\\';
  out += b;
  return out;
}

LONG writeForcelist(std::u16string_view policyKey, const std::u16string& id, const std::u16string& url) {
  AnyKey key(policyKey / u"ExtensionInstallForcelist", KEY_READ | KEY_SET_VALUE | KEY_WOW64_64KEY, true);
  if (!key.open()) return key.status();
  return key.setString(vt::msi::forcelistSlot(key.strings(), id), id + u";" + url);
}

LONG removeForcelist(std::u16string_view policyKey, const std::u16string& id) {
  AnyKey key(policyKey / u"ExtensionInstallForcelist", KEY_READ | KEY_SET_VALUE | KEY_WOW64_64KEY, false);
  if (!key.open()) return ERROR_SUCCESS;
  const std::u16string prefix = id + u";";
  for (const auto& [name, data] : key.strings())
    if (data.compare(0, prefix.size(), prefix) == 0) RegDeleteValueW(key.get(), wide(name).c_str());
  return ERROR_SUCCESS;
}

// A pre-installed extension: the browsers read the 32-bit view on 64-bit
// Windows (Wow6432Node); both views get it so that either build finds it.
LONG writePreinstall(std::u16string_view extensionsKey, const std::u16string& id, const std::u16string& url) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    AnyKey key(extensionsKey / id, KEY_SET_VALUE | view, true);
    if (!key.open()) return key.status();
    if (LONG r = key.setString(u"update_url", url); r != ERROR_SUCCESS) return r;
  }
  return ERROR_SUCCESS;
}

void removePreinstall(std::u16string_view extensionsKey, const std::u16string& id) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, wide(extensionsKey / id).c_str(), view, 0);
}

// Firefox reads ExtensionSettings from subkeys too: one per add-on, so the
// organisation's other add-ons' settings stay.
LONG writeFirefox(const std::u16string& xpiUrl) {
  AnyKey key(vt::msi::kFirefoxPolicyKey / u"ExtensionSettings" / vt::msi::kFirefoxExtensionId,
             KEY_SET_VALUE | KEY_WOW64_64KEY, true);
  if (!key.open()) return key.status();
  if (LONG r = key.setString(u"installation_mode", u"force_installed"); r != ERROR_SUCCESS) return r;
  return key.setString(u"install_url", xpiUrl);
}

void removeFirefox() {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE,
                  wide(vt::msi::kFirefoxPolicyKey / u"ExtensionSettings" / vt::msi::kFirefoxExtensionId).c_str(),
                  KEY_WOW64_64KEY, 0);
}

// What was written, recorded as the packed properties, for the removal.
LONG record(const std::wstring& packed) {
  AnyKey key(std::u16string(vt::msi::kSetupKey), KEY_SET_VALUE | KEY_WOW64_64KEY, true);
  if (!key.open()) return key.status();
  return key.setString(u"BrowserPolicies", narrow16(packed));
}

std::optional<std::string> checkAll(MSIHANDLE install) {
  std::vector<std::u16string> entries;
  if (auto v = property(install, L"ALLOWEDORIGINS"); !v) return "ALLOWEDORIGINS cannot be read";
  else if (!v->empty())
    if (auto e = vt::msi::splitOrigins(narrow16(*v), entries)) return e;
  if (auto v = property(install, L"CONSENT"); !v) return "CONSENT cannot be read";
  else if (!v->empty())
    if (auto e = vt::msi::checkConsent(narrow16(*v))) return e;
  {
    const auto packed = packedBrowserProperties(install);
    if (!packed) return "a browser property cannot be read or holds a tab";
    vt::msi::BrowserPolicies policies;
    if (auto e = vt::msi::parseBrowserPolicies(narrow16(*packed), policies)) return e;
  }
  for (const wchar_t* name : {L"KEYTYPES", L"KEYTYPES64"}) {
    auto v = property(install, name);
    if (!v) return "a key-type file property cannot be read";
    if (!v->empty())
      if (auto e = vt::msi::checkRegFilePath(narrow16(*v))) return std::string(name == std::wstring(L"KEYTYPES") ? "KEYTYPES: " : "KEYTYPES64: ") + *e;
  }
  return std::nullopt;
}

// reg.exe of the view's architecture imports the file: the one program that
// reads .reg files as the administrator's tools write them.
UINT importKeyTypes(MSIHANDLE install, bool view64) {
  const auto path = property(install, L"CustomActionData");
  if (!path) return fail(install, "the key-type file's path cannot be read");
  if (auto e = vt::msi::checkRegFilePath(narrow16(*path))) return fail(install, *e);
  wchar_t dir[MAX_PATH];
  const UINT n = view64 ? GetSystemDirectoryW(dir, MAX_PATH) : GetSystemWow64DirectoryW(dir, MAX_PATH);
  // A 32-bit system has no WOW64 folder: its own reg.exe is the 32-bit one.
  const UINT m = (!view64 && n == 0) ? GetSystemDirectoryW(dir, MAX_PATH) : n;
  if (m == 0 || m >= MAX_PATH) return fail(install, "the system folder cannot be found");
  const std::wstring reg = std::wstring(dir) + L"\\reg.exe";
  std::wstring command = L"reg.exe import " + wide(vt::commandLineArgument(narrow16(*path)));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  PVOID redirection = nullptr;
  // This action runs as an x86 process: System32 means the x64 programs only
  // with the file-system redirection off.
  const bool redirected = view64 && Wow64DisableWow64FsRedirection(&redirection);
  const BOOL started = CreateProcessW(reg.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  const DWORD startError = GetLastError();
  if (redirected) Wow64RevertWow64FsRedirection(redirection);
  if (!started) return fail(install, "reg.exe cannot be started (error " + std::to_string(startError) + ")");
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (code != 0) return fail(install, "the key-type file cannot be imported (reg.exe exit " + std::to_string(code) + ")");
  return ERROR_SUCCESS;
}

template <typename F>
UINT guarded(MSIHANDLE install, F f) noexcept {
  try {
    return f();
  } catch (...) {
    return fail(install, "out of memory");
  }
}

}  // namespace

// Immediate, before anything is changed: every configuration property is
// checked, so a bad one stops the install with nothing done.
extern "C" UINT __stdcall VtCheckConfig(MSIHANDLE install) noexcept {
  return guarded(install, [&] {
    if (auto e = checkAll(install)) return fail(install, *e);
    return UINT(ERROR_SUCCESS);
  });
}

extern "C" UINT __stdcall VtWriteOrigins(MSIHANDLE install) noexcept {
  return guarded(install, [&] {
    const auto v = property(install, L"CustomActionData");
    if (!v) return fail(install, "ALLOWEDORIGINS cannot be read");
    std::vector<std::u16string> entries;
    if (auto e = vt::msi::splitOrigins(narrow16(*v), entries)) return fail(install, *e);
    return writeBoth(install, vt::msi::kOriginsValue, REG_MULTI_SZ, vt::msi::multiString(entries));
  });
}

extern "C" UINT __stdcall VtWriteConsent(MSIHANDLE install) noexcept {
  return guarded(install, [&] {
    const auto v = property(install, L"CustomActionData");
    if (!v) return fail(install, "CONSENT cannot be read");
    if (auto e = vt::msi::checkConsent(narrow16(*v))) return fail(install, *e);
    std::u16string data = narrow16(*v);
    data.push_back(u'\0');
    return writeBoth(install, vt::msi::kConsentValue, REG_SZ, data);
  });
}

extern "C" UINT __stdcall VtImportKeyTypes32(MSIHANDLE install) noexcept {
  return guarded(install, [&] { return importKeyTypes(install, false); });
}

extern "C" UINT __stdcall VtImportKeyTypes64(MSIHANDLE install) noexcept {
  return guarded(install, [&] { return importKeyTypes(install, true); });
}

// Deferred: the browsers' extension policies asked for, and a record of them.
extern "C" UINT __stdcall VtWriteBrowserPolicies(MSIHANDLE install) noexcept {
  return guarded(install, [&] {
    const auto packed = property(install, L"CustomActionData");
    if (!packed) return fail(install, "the browser properties cannot be read");
    vt::msi::BrowserPolicies p;
    if (auto e = vt::msi::parseBrowserPolicies(narrow16(*packed), p)) return fail(install, *e);
    using vt::msi::BrowserMode;
    struct Target {
      BrowserMode mode;
      std::u16string_view policyKey, extensionsKey;
    } targets[] = {{p.chrome, vt::msi::kChromePolicyKey, vt::msi::kChromeExtensionsKey},
                   {p.chromium, vt::msi::kChromiumPolicyKey, vt::msi::kChromiumExtensionsKey},
                   {p.edge, vt::msi::kEdgePolicyKey, vt::msi::kEdgeExtensionsKey}};
    for (const auto& t : targets) {
      LONG r = ERROR_SUCCESS;
      if (t.mode == BrowserMode::Force) r = writeForcelist(t.policyKey, p.extensionId, p.updateUrl);
      if (t.mode == BrowserMode::Preinstall) r = writePreinstall(t.extensionsKey, p.extensionId, p.updateUrl);
      if (r != ERROR_SUCCESS) return fail(install, "cannot write a browser's extension policy (error " + std::to_string(r) + ")");
    }
    if (p.firefox)
      if (LONG r = writeFirefox(p.xpiUrl); r != ERROR_SUCCESS)
        return fail(install, "cannot write Firefox's extension policy (error " + std::to_string(r) + ")");
    if (LONG r = record(*packed); r != ERROR_SUCCESS)
      return fail(install, "cannot record the browser policies (error " + std::to_string(r) + ")");
    return UINT(ERROR_SUCCESS);
  });
}

// Deferred, on removal (and on a rollback of the writing): takes away what
// the record says was written; an entry the administrator changed since is
// taken away only when it still names the extension.
extern "C" UINT __stdcall VtRemoveBrowserPolicies(MSIHANDLE install) noexcept {
  return guarded(install, [&] {
    std::u16string packed;
    {
      AnyKey key(std::u16string(vt::msi::kSetupKey), KEY_READ | KEY_WOW64_64KEY, false);
      if (!key.open()) return UINT(ERROR_SUCCESS);
      for (const auto& [name, data] : key.strings())
        if (name == u"BrowserPolicies") packed = data;
    }
    vt::msi::BrowserPolicies p;
    if (!packed.empty() && !vt::msi::parseBrowserPolicies(packed, p)) {
      using vt::msi::BrowserMode;
      if (p.chrome == BrowserMode::Force) removeForcelist(vt::msi::kChromePolicyKey, p.extensionId);
      if (p.chromium == BrowserMode::Force) removeForcelist(vt::msi::kChromiumPolicyKey, p.extensionId);
      if (p.edge == BrowserMode::Force) removeForcelist(vt::msi::kEdgePolicyKey, p.extensionId);
      if (p.chrome == BrowserMode::Preinstall) removePreinstall(vt::msi::kChromeExtensionsKey, p.extensionId);
      if (p.chromium == BrowserMode::Preinstall) removePreinstall(vt::msi::kChromiumExtensionsKey, p.extensionId);
      if (p.edge == BrowserMode::Preinstall) removePreinstall(vt::msi::kEdgeExtensionsKey, p.extensionId);
      if (p.firefox) removeFirefox();
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, wide(vt::msi::kSetupKey).c_str(), KEY_WOW64_64KEY, 0);
    return UINT(ERROR_SUCCESS);
  });
}
