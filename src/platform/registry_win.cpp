// The Win32 registry, in the process's default view.
#include <windows.h>

#include <algorithm>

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

// A path with its NUL, on the stack when it is short (a key type's is), so
// that a read allocates nothing.
class WidePath {
 public:
  explicit WidePath(std::u16string_view path) {
    if (path.size() < kUnits) {
      std::copy(path.begin(), path.end(), units_);
      units_[path.size()] = u'\0';
    } else {
      long_.assign(path);
    }
  }
  const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(long_.empty() ? units_ : long_.c_str()); }

 private:
  static constexpr std::size_t kUnits = 512;
  char16_t units_[kUnits];
  std::u16string long_;
};

// An HKEY closed when the owner goes.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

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
  RegStatus readValues(Hive hive, std::u16string_view path, ValueRead* reads, std::size_t count) override {
    return readFrom(rootOf(hive), WidePath(path).get(), reads, count);
  }
  RegStatus visitSubkeys(Hive hive, std::u16string_view path, bool create, SubkeyVisitor& visitor) override {
    OpenKey key;
    const WidePath p(path);
    const LONG s = create ? RegCreateKeyExW(rootOf(hive), p.get(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ENUMERATE_SUB_KEYS, nullptr, key.out(), nullptr)
                          : RegOpenKeyExW(rootOf(hive), p.get(), 0, KEY_ENUMERATE_SUB_KEYS, key.out());
    if (s != ERROR_SUCCESS) return s;
    struct Values final : SubkeyValues {
      Values(HKEY p, const wchar_t* n) : parent(p), name(n) {}
      RegStatus read(ValueRead* reads, std::size_t count) override { return readFrom(parent, name, reads, count); }
      HKEY parent;
      const wchar_t* name;
    };
    wchar_t name[1024];  // a key's name is at most 255 characters; RegEnumKeyExW ends it with a NUL
    for (DWORD index = 0;; ++index) {
      DWORD length = 1024;
      if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      Values values(key.get(), name);
      if (!visitor.visit(std::u16string_view(reinterpret_cast<const char16_t*>(name), length), values)) break;
    }
    return kRegOk;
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

 private:
  // RegOpenKeyExW once, RegQueryValueExW of each read into its buffer.
  static RegStatus readFrom(HKEY parent, const wchar_t* path, ValueRead* reads, std::size_t count) {
    OpenKey key;
    const LONG s = RegOpenKeyExW(parent, path, 0, KEY_QUERY_VALUE, key.out());
    if (s != ERROR_SUCCESS) return s;
    for (std::size_t i = 0; i < count; ++i) {
      ValueRead& r = reads[i];
      // Never a null buffer: with one, RegQueryValueExW would answer the
      // value's size as a success.
      BYTE none = 0;
      DWORD type = 0;
      DWORD size = r.capacity;
      r.status = RegQueryValueExW(key.get(), reinterpret_cast<const wchar_t*>(r.name), nullptr, &type,
                                  r.data ? static_cast<BYTE*>(r.data) : &none, &size);
      r.type = static_cast<RegType>(type);
      r.size = size;
      if (r.status == ERROR_SUCCESS && size > r.capacity) r.status = kRegMoreData;
    }
    return kRegOk;
  }
};
}  // namespace

Registry& systemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace vt
