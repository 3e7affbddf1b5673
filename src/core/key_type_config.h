// One configured key type, as read from its registry subkey.
#pragma once
#include <cstdint>
#include <string>

namespace vt {

struct KeyTypeConfig {
  uint32_t mid = 0;             // TEVMID; read and kept, used by nobody
  std::u16string typeCode;      // the subkey name from its sixth character on (listTypes only)
  std::u16string ctrlEdition;   // TEVCtrlEdition
  std::u16string hardCtrlPath;  // TEVHardCtrlPath: the module of most members
  std::u16string softCtrlPath;  // TEVSoftCtrlPath: the module of CSPName, getDeviceID, getCSPName
};

}  // namespace vt
