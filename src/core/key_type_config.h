// One configured key type, as read from its registry subkey.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// A configured text kept in place: a value of at most 256 bytes is at most
// 128 units, so a key type is read straight into its record and nothing is
// allocated for it.
class ConfigText {
 public:
  static constexpr std::size_t kUnits = 128;
  std::u16string_view view() const noexcept { return {units_, size_}; }
  operator std::u16string_view() const noexcept { return view(); }
  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  void clear() noexcept { size_ = 0; }
  // False, and the text unchanged, when `text` does not fit.
  bool assign(std::u16string_view text) noexcept {
    if (text.size() > kUnits) return false;
    std::copy(text.begin(), text.end(), units_);
    size_ = static_cast<uint16_t>(text.size());
    return true;
  }
  // Where a registry read writes the units; `setSize` then says how many.
  char16_t* buffer() noexcept { return units_; }
  void setSize(std::size_t units) noexcept { size_ = static_cast<uint16_t>(std::min(units, kUnits)); }
  friend bool operator==(const ConfigText& a, std::u16string_view b) noexcept { return a.view() == b; }

 private:
  char16_t units_[kUnits];
  uint16_t size_ = 0;
};

struct KeyTypeConfig {
  uint32_t mid = 0;             // TEVMID; read and kept, used by nobody
  std::u16string typeCode;      // the subkey name from its sixth character on (listTypes only)
  ConfigText ctrlEdition;       // TEVCtrlEdition
  ConfigText hardCtrlPath;      // TEVHardCtrlPath: the module of most members
  ConfigText softCtrlPath;      // TEVSoftCtrlPath: the module of CSPName, getDeviceID, getCSPName
};

}  // namespace vt
