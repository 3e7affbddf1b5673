// The registry, as the control reads and writes it. Windows: the Win32
// registry in the process's default view. Linux: the in-memory registry of
// memory_registry.h. Unit tests hand the core fakes of their own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

enum class RegType : uint32_t { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4, MultiSz = 7 };

// Win32 error codes, as the registry functions return them.
using RegStatus = long;
constexpr RegStatus kRegOk = 0;
constexpr RegStatus kRegNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr RegStatus kRegAccessDenied = 5;   // ERROR_ACCESS_DENIED
constexpr RegStatus kRegInvalidParam = 87;  // ERROR_INVALID_PARAMETER
constexpr RegStatus kRegMoreData = 234;     // ERROR_MORE_DATA
constexpr RegStatus kRegNoMoreItems = 259;  // ERROR_NO_MORE_ITEMS
constexpr RegStatus kRegWrongType = 1629;   // ERROR_DATATYPE_MISMATCH

enum class RegAccess { QueryValue, EnumerateSubKeys, ReadWrite };

// An open key; closed when the owner goes.
class RegKey {
 public:
  virtual ~RegKey() = default;
  // RegEnumKeyExW: the name of the subkey at `index`.
  virtual RegStatus enumSubkey(uint32_t index, std::u16string& name) = 0;
  // RegQueryValueExW with a data limit of `limit` bytes: kRegMoreData (and no
  // data) when the value is longer. An empty name is the default value.
  virtual RegStatus queryValue(std::u16string_view name, RegType& type, std::vector<uint8_t>& data,
                               uint32_t limit) = 0;
  virtual RegStatus setValue(std::u16string_view name, RegType type, const void* data, std::size_t size) = 0;
  virtual RegStatus deleteValue(std::u16string_view name) = 0;
  // RegEnumValueW: the name of the value at `index`.
  virtual RegStatus enumValue(uint32_t index, std::u16string& name) = 0;
};

// One value read into the caller's buffer, as RegQueryValueExW reads it.
struct ValueRead {
  const char16_t* name = u"";  // NUL-terminated; u"" is the default value
  void* data = nullptr;        // `capacity` bytes
  uint32_t capacity = 0;
  // Set by the read: kRegOk with the bytes written in `size`; kRegMoreData
  // when the value holds more than `capacity` bytes (the buffer then holds
  // nothing of use; `size` is the value's size where the registry tells
  // it); or the read's failure.
  RegStatus status = kRegNotFound;
  RegType type = RegType::None;
  uint32_t size = 0;
};

// The subkey a walk is at: its values, read as readValues reads them, with
// one open of the subkey from the key walked.
class SubkeyValues {
 public:
  virtual RegStatus read(ValueRead* reads, std::size_t count) = 0;

 protected:
  ~SubkeyValues() = default;
};

// What a walk over a key's subkeys is handed, one subkey at a time.
class SubkeyVisitor {
 public:
  // The name and `values` live until the call returns; false ends the walk.
  virtual bool visit(std::u16string_view name, SubkeyValues& values) = 0;

 protected:
  ~SubkeyVisitor() = default;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens the key once, reads each of `reads` into its own buffer and closes
  // it again: no key object, nothing allocated. kRegOk when the key opened
  // (each read then carries its own status); otherwise the open's status,
  // and no read was made. The default goes through openKey and queryValue.
  virtual RegStatus readValues(Hive hive, std::u16string_view path, ValueRead* reads, std::size_t count);
  // Opens the key once (created when missing if `create`, with the right to
  // enumerate only) and hands `visitor` its subkeys in index order, nothing
  // allocated. The open's status; a walk that ends early is still kRegOk.
  virtual RegStatus visitSubkeys(Hive hive, std::u16string_view path, bool create, SubkeyVisitor& visitor);
  // RegCreateKeyExW: opens the key, creating it (and its parents) when missing.
  virtual RegStatus createKey(Hive hive, std::u16string_view path, RegAccess access,
                              std::unique_ptr<RegKey>& key) = 0;
  // RegOpenKeyExW.
  virtual RegStatus openKey(Hive hive, std::u16string_view path, RegAccess access,
                            std::unique_ptr<RegKey>& key) = 0;
  // RegDeleteKeyW: deletes a key that has no subkeys.
  virtual RegStatus deleteKey(Hive hive, std::u16string_view path) = 0;
  // RegDeleteTreeW on the key itself: the key and everything below it.
  virtual RegStatus deleteTree(Hive hive, std::u16string_view path) = 0;
};

// The registry of this process: the Win32 registry, or on Linux the
// process-wide in-memory registry.
Registry& systemRegistry();

// Helpers over any registry.
// A value's bytes as UTF-16 units, as stored (NULs included); an odd last
// byte is no whole unit and is dropped. No data (a zero-length value) is
// the empty text.
std::u16string unitsOf(const std::vector<uint8_t>& data);
RegStatus writeString(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name,
                      std::u16string_view value);
RegStatus writeDword(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name, uint32_t value);
// Reads a REG_SZ or REG_EXPAND_SZ value whole; false when missing or of another type.
bool readString(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name, std::u16string& value);
// Reads a REG_MULTI_SZ value: its strings in order, up to the first empty
// one, which ends the list as it does for Windows; data without its final
// NULs (which RegSetValueExW accepts) is read to its end. kRegNotFound when
// the key or the value is missing, kRegWrongType for a value of another
// type, kRegMoreData for more than `limit` bytes; `values` is then empty.
RegStatus readMultiString(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name,
                          std::vector<std::u16string>& values, uint32_t limit = 1u << 20);

}  // namespace vt
