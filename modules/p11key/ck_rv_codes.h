// Every CK_RV a PKCS#11 call can return, as the module's code.
#pragma once
#include <cstddef>

#include "pkcs11_header.h"

namespace p11key {

struct RvCode {
  CK_RV rv;
  int code;
  const char* name;  // the CKR_ name, for messages and tests
};

// The table, in CK_RV order.
const RvCode* rvTable(std::size_t& count);

// The module code for `rv` (0 for CKR_OK). A value the table lacks (a
// vendor's own, or one newer than this module) is a token failure.
int codeForRv(CK_RV rv);

}  // namespace p11key
