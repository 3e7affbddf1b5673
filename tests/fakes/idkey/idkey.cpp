// A tiny key-type module for the script tests of the COM server, answering
// GetIDValue from the media ID alone (no files, no state):
//   "SN-1"       the ID value 01 AB FF
//   "EMPTY"      an ID value of no bytes
//   "RET:<n>"    the size query returns the number n (e.g. RET:-200, RET:7)
//   anything else: -102, no key
#include <cstdlib>
#include <cstring>

#include "platform/abi.h"

VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) noexcept {
  static const unsigned char kId[] = {0x01, 0xAB, 0xFF};
  if (std::strncmp(mediaId, "RET:", 4) == 0) return std::atoi(mediaId + 4);
  int length;
  if (std::strcmp(mediaId, "SN-1") == 0)
    length = sizeof kId;
  else if (std::strcmp(mediaId, "EMPTY") == 0)
    length = 0;
  else
    return -102;
  if (out) {
    if (*size < length) return -1101;
    std::memcpy(out, kId, length);
  }
  *size = length;
  return 0;
}
