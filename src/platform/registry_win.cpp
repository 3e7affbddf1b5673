// The Win32 registry, in the process's default view.
#include <windows.h>

#include "platform/registry.h"

namespace vt {

namespace {
const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

HKEY rootOf(Hive hive) {
  switch (hive) {
    case Hive::LocalMachine: return HKEY_LOCAL_MACHINE;
    case Hive::CurrentUser: return HKEY_CURRENT_USER;
    case Hive::ClassesRoot: return HKEY_CLASSES_ROOT;
  }
  return HKEY_LOCAL_MACHINE;
}

REGSAM samOf(RegAccess access) {
  switch (access) {
    case RegAccess::QueryValue: return KEY_QUERY_VALUE;
    case RegAccess::EnumerateSubKeys: return KEY_ENUMERATE_SUB_KEYS;
    case RegAccess::ReadWrite: return KEY_READ | KEY_WRITE;
  }
  return KEY_READ;
}

class Win32Key : public RegKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }

  RegStatus enumSubkey(uint32_t index, std::u16string& name) override {
    wchar_t buffer[1024] = {};  // zeroed before every read: always terminated
    DWORD length = 1024;
    LONG s = RegEnumKeyExW(key_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_SUCCESS) name.assign(reinterpret_cast<const char16_t*>(buffer));
    return s;
  }
  RegStatus enumValue(uint32_t index, std::u16string& name) override {
    wchar_t buffer[16384] = {};
    DWORD length = 16383;
    LONG s = RegEnumValueW(key_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_SUCCESS) name.assign(reinterpret_cast<const char16_t*>(buffer));
    return s;
  }
  RegStatus queryValue(std::u16string_view name, RegType& type, std::vector<uint8_t>& data,
                       uint32_t limit) override {
    const std::u16string n(name);
    data.assign(limit, 0);
    DWORD size = limit;
    DWORD t = 0;
    LONG s = RegQueryValueExW(key_, wide(n), nullptr, &t, data.empty() ? nullptr : data.data(), &size);
    type = static_cast<RegType>(t);
    if (s == ERROR_SUCCESS)
      data.resize(size);
    else
      data.clear();
    return s;
  }
  RegStatus setValue(std::u16string_view name, RegType type, const void* bytes, std::size_t size) override {
    const std::u16string n(name);
    return RegSetValueExW(key_, wide(n), 0, static_cast<DWORD>(type), static_cast<const BYTE*>(bytes),
                          static_cast<DWORD>(size));
  }
  RegStatus deleteValue(std::u16string_view name) override {
    const std::u16string n(name);
    return RegDeleteValueW(key_, wide(n));
  }

 private:
  HKEY key_;
};

class Win32Registry : public Registry {
 public:
  RegStatus createKey(Hive hive, std::u16string_view path, RegAccess access, std::unique_ptr<RegKey>& key) override {
    key.reset();
    const std::u16string p(path);
    HKEY h = nullptr;
    LONG s = RegCreateKeyExW(rootOf(hive), wide(p), 0, nullptr, REG_OPTION_NON_VOLATILE, samOf(access), nullptr, &h,
                             nullptr);
    if (s == ERROR_SUCCESS) key = std::make_unique<Win32Key>(h);
    return s;
  }
  RegStatus openKey(Hive hive, std::u16string_view path, RegAccess access, std::unique_ptr<RegKey>& key) override {
    key.reset();
    const std::u16string p(path);
    HKEY h = nullptr;
    LONG s = RegOpenKeyExW(rootOf(hive), wide(p), 0, samOf(access), &h);
    if (s == ERROR_SUCCESS) key = std::make_unique<Win32Key>(h);
    return s;
  }
  RegStatus deleteKey(Hive hive, std::u16string_view path) override {
    const std::u16string p(path);
    return RegDeleteKeyW(rootOf(hive), wide(p));
  }
  RegStatus deleteTree(Hive hive, std::u16string_view path) override {
    const std::u16string p(path);
    HKEY h = nullptr;
    LONG s = RegOpenKeyExW(rootOf(hive), wide(p), 0, KEY_ALL_ACCESS, &h);
    if (s != ERROR_SUCCESS) return s;
    s = RegDeleteTreeW(h, nullptr);
    RegCloseKey(h);
    if (s != ERROR_SUCCESS) return s;
    return RegDeleteKeyW(rootOf(hive), wide(p));
  }
};
}  // namespace

Registry& systemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace vt
