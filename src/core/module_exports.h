// The exports of a key-type module: C calling convention, 8-bit NUL-terminated
// text, caller-owned buffers, an int status (0 success, -1101 buffer too small
// with the size needed left in the size variable). Shared with our own modules.
#pragma once
#include "platform/abi.h"

extern "C" {
typedef int(VT_CDECL* VtGetIDValueFn)(const char* mediaId, unsigned char* out, int* size);
typedef int(VT_CDECL* VtGetPubKeySignValueFn)(const unsigned char* random4, const char* keySerial,
                                              const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                              int* size);
typedef int(VT_CDECL* VtGetAllCertDNFn)(const char* keySerial, char* out, int* size);
typedef int(VT_CDECL* VtGetMediaIDFn)(char* out, int* size);
typedef int(VT_CDECL* VtCSPNameFn)(char* out, int* size);
// GetDeviceSN and GetCSPName
typedef int(VT_CDECL* VtLookupByDnFn)(const char* dn, char* out, int* size);
typedef int(VT_CDECL* VtGetListNumFn)(void);
// CheckDriver, CheckCSP, CheckDevice: non-zero means yes
typedef int(VT_CDECL* VtCheckFn)(char* buffer1024);
typedef int(VT_CDECL* VtInitCardFn)(const char* mediaId, const char* pin, const char* pinAgain);
typedef int(VT_CDECL* VtClearAllPinCacheFn)(void);
typedef int(VT_CDECL* VtClearPinCacheFn)(const char* keySerial);
typedef int(VT_CDECL* VtDeleteTempKeyOrCertFn)(const char* dn, int dnLength, const char* keySerial, int* result);
typedef int(VT_CDECL* VtCreatePKCS10Fn)(const char* request, int requestLength, const char* keySerial,
                                        unsigned char* out, int* size);
typedef int(VT_CDECL* VtWritePKCS7Fn)(const char* keySerial, const char* certificates, int length);
}

// What the control tells a module of its caller before a member's module
// calls (the optional export "VtSetCallerContext"): a module without it is
// called as before. The same declaration as the public vendor header's.
extern "C" {
typedef struct VtCallerContext {
  unsigned int size;        /* sizeof(VtCallerContext): later fields go after these */
  const char* origin;       /* UTF-8 serialised origin of the page, NULL for local code */
  const char* keyTypeName;  /* UTF-8 name of the key type as the control knows it; may be NULL */
  void* ownerWindow;        /* Windows: the browser window (HWND) a dialog should be owned by; NULL when none */
} VtCallerContext;
/* Called once after the module is loaded for a call, before the member's
   first other export. Its return is ignored. The pointers are valid only
   during the call. */
typedef int(VT_CDECL* VtSetCallerContextFn)(const VtCallerContext* context);
}
