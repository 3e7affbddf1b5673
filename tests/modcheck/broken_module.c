/* A small key-type module that keeps the contract, unless one FAULT_<NAME>
   is defined: then it makes that one fault (faults.txt). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vartok/key_module.h"

#if defined(FAULT_NO_EXPORTS)
#undef VT_MODULE_EXPORT
#define VT_MODULE_EXPORT static __attribute__((unused))
#endif

/* The stdcall row's build sets it to __stdcall (x86 only). */
#ifndef CSP_NAME_CONVENTION
#define CSP_NAME_CONVENTION VT_CDECL
#endif

static const char kMediaId[] = "VTFAKE0001";
static const char kCspName[] = "Modcheck Fake CSP";
static const char kDn[] = "CN=Fake One,O=Vartok";
static const unsigned char kIdValue[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

/* A write through a pointer the compiler cannot see is null. */
static int* volatile nowhere;
__attribute__((unused)) static void crash(void) { *nowhere = 1; }

/* A few milliseconds of work, with no OS call. */
__attribute__((unused)) static void pause_briefly(void) {
  volatile long i;
  for (i = 0; i < 3000000; ++i) {
  }
}

/* The buffer rules: no buffer asks, too small is -1101 with the need. */
static int put_text(const char* text, char* out, int* size) {
  const int need = (int)strlen(text) + 1;
  if (!size) return -1;
  if (!out) {
    *size = need;
    return 0;
  }
  if (*size < need) {
    *size = need;
    return VT_BUFFER_TOO_SMALL;
  }
  memcpy(out, text, (size_t)need);
  *size = need - 1;
  return 0;
}

static int put_bytes(const unsigned char* bytes, int n, unsigned char* out, int* size) {
  if (!size) return -1;
  if (!out) {
    *size = n;
    return 0;
  }
  if (*size < n) {
    *size = n;
    return VT_BUFFER_TOO_SMALL;
  }
  memcpy(out, bytes, (size_t)n);
  *size = n;
  return 0;
}

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) {
#if defined(FAULT_RETRY_AGAIN)
  /* Asks for 64 bytes, and again for 64 when given them. */
  if (*size <= 64) {
    *size = 64;
    return VT_BUFFER_TOO_SMALL;
  }
#elif defined(FAULT_RETRY_LOOP)
  /* Asks for more each time. */
  if (*size < 100000) {
    *size = *size * 2 + 16;
    return VT_BUFFER_TOO_SMALL;
  }
#endif
  return put_text(kMediaId, out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetListNum(void) {
#if defined(FAULT_PRINTS)
  /* Debug output on standard output: a line the tool's own could be taken
     for, and half a line. */
  fputs("Z\nR\tloadfree\t*\tpass\tx\nhalf a line", stdout);
  fflush(stdout);
#elif defined(FAULT_CRASH)
  crash();
#elif defined(FAULT_HANG)
  for (;;) pause_briefly();
#endif
  return 1;
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer1024) { return 1; }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer1024) { return 1; }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer1024) { return 1; }

#if defined(FAULT_THREADS)
static volatile int busy;
#endif

VT_MODULE_EXPORT int CSP_NAME_CONVENTION CSPName(char* out, int* size) {
#if defined(FAULT_WRITE_PAST)
  /* Clears one byte more than it was given. */
  memset(out, 0, (size_t)*size + 1);
#elif defined(FAULT_NO_NUL)
  /* Copies the name without its NUL. */
  if (*size < (int)strlen(kCspName)) {
    *size = (int)strlen(kCspName);
    return VT_BUFFER_TOO_SMALL;
  }
  memcpy(out, kCspName, strlen(kCspName));
  *size = (int)strlen(kCspName);
  return 0;
#elif defined(FAULT_ASK_NO_MORE)
  /* Answers -1101 asking for no more than it was offered. */
  if (*size > 0) {
    *size = 100;
    return VT_BUFFER_TOO_SMALL;
  }
#elif defined(FAULT_THREADS)
  /* One call at a time, or "busy". */
  int r;
  if (busy) return -7;
  busy = 1;
  pause_briefly();
  r = put_text(kCspName, out, size);
  busy = 0;
  return r;
#endif
  return put_text(kCspName, out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) {
#if defined(FAULT_QUERY_SHORT)
  /* The size query answers one byte short. */
  if (!out) {
    *size = (int)sizeof kIdValue - 1;
    return 0;
  }
#elif defined(FAULT_SIZE_NEGATIVE)
  if (!out) {
    *size = -1;
    return 0;
  }
#elif defined(FAULT_NO_OUTPUT)
  /* Says it wrote the value, and wrote nothing. */
  if (out) {
    *size = (int)sizeof kIdValue;
    return 0;
  }
#elif defined(FAULT_EMPTY_TEXT)
  if (!mediaId[0]) crash();  /* reads the text's last byte before its start */
#endif
  return put_bytes(kIdValue, (int)sizeof kIdValue, out, size);
}

VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size) {
#if defined(FAULT_LONG_SERIAL)
  if (strlen(keySerial) > 100) crash();  /* a 100-byte copy of the serial */
#elif defined(FAULT_SIZE_LARGER)
  /* Answers a size larger than the buffer it was given. */
  if (out) {
    const int r = put_text(kDn, out, size);
    if (r == 0) *size += 10;
    return r;
  }
#endif
  return put_text(kDn, out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) {
#if defined(FAULT_LONG_DN)
  if (strlen(dn) > 2048) crash();  /* a 2,048-byte copy of the DN */
#endif
  return put_text(kMediaId, out, size);
}
VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) { return put_text(kCspName, out, size); }

VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,
                                                 const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                                 int* size) {
  unsigned char value[32];
  int i;
  for (i = 0; i < 32; ++i) value[i] = (unsigned char)(random4[i % 4] ^ i);
  return put_bytes(value, 32, out, size);
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) {
#if defined(FAULT_NON_ASCII)
  const char* p;
  for (p = keySerial; *p; ++p)
    if ((unsigned char)*p >= 0x80) crash();  /* a table of 128 entries indexed by the byte */
#endif
  return 0;
}

VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) { return 0; }

VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char* request, int requestLength, const char* keySerial,
                                           unsigned char* out, int* size) {
  return put_text("MIIBfakerequest", (char*)out, size);
}

VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length) { return 0; }

VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial, int* result) {
  *result = 0;
  return 0;
}

VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain) { return 0; }

#if defined(FAULT_LOAD_CRASH)
/* Crashes as it is loaded (a DllMain or constructor that fails). */
__attribute__((constructor)) static void crash_at_load(void) { crash(); }
#endif

#if defined(FAULT_LEAK)
/* Each load takes 64 KiB that no unload gives back. */
static void* volatile taken;
__attribute__((constructor)) static void take(void) {
  char* p = malloc(64 * 1024);
  if (p) memset(p, 1, 64 * 1024);
  taken = p;
}
#endif
