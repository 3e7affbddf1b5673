// COM error information for the calling thread. Windows: CreateErrorInfo,
// SetErrorInfo and ProgIDFromCLSID. Linux: a per-thread record that tests read.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

using Guid = std::array<uint8_t, 16>;  // in the byte order of a Windows GUID in memory

// Sets the thread's error information; false when the error object could not
// be made (nothing is then set).
bool setErrorInfo(const Guid& guid, const std::u16string* source, const std::u16string& description) noexcept;

// Clears the thread's error information (SetErrorInfo with none), so that a
// failure returned without error information is not read with an older one.
void clearErrorInfo() noexcept;

// The ProgID registered for a CLSID (ProgIDFromCLSID), if any.
std::optional<std::u16string> progIdFromClsid(const Guid& clsid) noexcept;

struct ErrorInfoRecord {
  Guid guid{};
  std::u16string source;
  std::u16string description;
};
// What the last setErrorInfo on this thread stored (Linux), or what
// GetErrorInfo returns (Windows: taken, and so cleared). Empty when none.
std::optional<ErrorInfoRecord> takeErrorInfo() noexcept;

}  // namespace vt
