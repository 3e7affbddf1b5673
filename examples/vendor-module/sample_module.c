/* A sample key-type module: one pretend key, "SAMPLE0001", with fixed
   answers. It keeps every rule of vartok/key_module.h and passes every check
   of vartok-modcheck; start a real module from it and replace the answers by
   the token's. It keeps no state, so every export is safe from any thread. */
#include <string.h>

#define VT_KEY_MODULE_PROTOTYPES /* the compiler checks our definitions against the header */
#include "vartok/key_module.h"

static const char kMediaId[] = "SAMPLE0001";
static const char kCspName[] = "Sample Key CSP";
static const char kCertDn[] = "CN=Sample Holder,O=Sample Bank,C=CN";

/* Module statuses of our own: any value other than 0 and -1101 reaches the
   page as errorNo unchanged, so document yours. */
enum { kBadArgument = -1102, kNoSuchKey = -101, kNoSuchDn = -405 };

/* A text answer: a null buffer is the size query; a buffer too small is
   -1101 with the size needed (the text and its NUL) and nothing written;
   otherwise the text and its NUL, and the size says the text's length. */
static int put_text(const char* text, char* out, int* size) {
  const size_t need = strlen(text) + 1;
  if (!size) return kBadArgument;
  if (!out) {
    *size = (int)need;
    return VT_OK;
  }
  if (*size < 0) return kBadArgument;
  if ((size_t)*size < need) {
    *size = (int)need;
    return VT_BUFFER_TOO_SMALL;
  }
  memcpy(out, text, need);
  *size = (int)(need - 1);
  return VT_OK;
}

/* The same for bytes: the size says the bytes written. */
static int put_bytes(const unsigned char* bytes, size_t n, unsigned char* out, int* size) {
  if (!size) return kBadArgument;
  if (!out) {
    *size = (int)n;
    return VT_OK;
  }
  if (*size < 0) return kBadArgument;
  if ((size_t)*size < n) {
    *size = (int)n;
    return VT_BUFFER_TOO_SMALL;
  }
  memcpy(out, bytes, n);
  *size = (int)n;
  return VT_OK;
}

/* An input text: present, and at most `max` bytes before its NUL (never
   read past that: the control's buffers are that long). */
static int text_ok(const char* text, size_t max) {
  size_t n = 0;
  if (!text) return 0;
  while (n <= max && text[n]) ++n;
  return n <= max;
}

static int is_our_key(const char* serial) {
  return text_ok(serial, VT_SERIAL_BUFFER_SIZE - 1) && strcmp(serial, kMediaId) == 0;
}

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) { return put_text(kMediaId, out, size); }

VT_MODULE_EXPORT int VT_CDECL GetListNum(void) { return 1; }

/* The checks answer yes; the buffer may carry a text for the page's log. */
static int check_yes(char* buffer1024, const char* note) {
  if (buffer1024) {
    strncpy(buffer1024, note, VT_CHECK_BUFFER_SIZE - 1);
    buffer1024[VT_CHECK_BUFFER_SIZE - 1] = '\0';
  }
  return 1;
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer1024) { return check_yes(buffer1024, "sample driver 1.0"); }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer1024) { return check_yes(buffer1024, kCspName); }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer1024) { return check_yes(buffer1024, kMediaId); }

VT_MODULE_EXPORT int VT_CDECL CSPName(char* out, int* size) { return put_text(kCspName, out, size); }

VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) {
  static const unsigned char kId[8] = {0x53, 0x41, 0x4D, 0x50, 0x00, 0x00, 0x00, 0x01};
  if (!is_our_key(mediaId)) return kNoSuchKey;
  return put_bytes(kId, sizeof kId, out, size);
}

VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size) {
  if (!is_our_key(keySerial)) return kNoSuchKey;
  return put_text(kCertDn, out, size);
}

static int lookup(const char* dn, const char* answer, char* out, int* size) {
  if (!text_ok(dn, VT_DN_BUFFER_SIZE - 1)) return kBadArgument;
  if (strcmp(dn, kCertDn) != 0) return kNoSuchDn;
  return put_text(answer, out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) { return lookup(dn, kMediaId, out, size); }
VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) { return lookup(dn, kCspName, out, size); }

/* A real module signs with the key's private key; the sample mixes the
   inputs so that the answer depends on them. */
VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,
                                                 const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                                 int* size) {
  unsigned char value[32];
  int i;
  if (!random4 || keyInfoLength < 0 || (keyInfoLength > 0 && !keyInfo)) return kBadArgument;
  if (!is_our_key(keySerial)) return kNoSuchKey;
  for (i = 0; i < 32; ++i) value[i] = (unsigned char)(random4[i % 4] ^ (keyInfoLength > 0 ? keyInfo[i % keyInfoLength] : 0) ^ i);
  return put_bytes(value, sizeof value, out, size);
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) {
  return text_ok(keySerial, VT_SERIAL_BUFFER_SIZE - 1) ? VT_OK : kBadArgument;
}

VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) { return VT_OK; }

/* The request text's format is the module's own (the page's parameters);
   the answer is the PKCS#10 text, and the size its length without the NUL. */
VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char* request, int requestLength, const char* keySerial,
                                           unsigned char* out, int* size) {
  static const char kRequest[] = "-----BEGIN CERTIFICATE REQUEST-----\nMIIBsample\n-----END CERTIFICATE REQUEST-----\n";
  if (!request || requestLength <= 0 || !out || !size) return kBadArgument;
  if (!is_our_key(keySerial)) return kNoSuchKey;
  return put_text(kRequest, (char*)out, size);
}

VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length) {
  if (!certificates || length <= 0) return kBadArgument;
  return is_our_key(keySerial) ? VT_OK : kNoSuchKey;
}

VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial, int* result) {
  if (!dn || dnLength < 0 || dnLength >= VT_DN_BUFFER_SIZE || !result) return kBadArgument;
  if (!is_our_key(keySerial)) return kNoSuchKey;
  *result = 0; /* nothing temporary to remove */
  return VT_OK;
}

/* Never log, show or keep the PIN. */
VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain) {
  if (!text_ok(pin, 64) || !text_ok(pinAgain, 64) || strcmp(pin, pinAgain) != 0 || !pin[0]) return kBadArgument;
  return is_our_key(mediaId) ? VT_OK : kNoSuchKey;
}

/* Optional. The origin tells a module which page calls; a module with a
   PIN cache keeps one per origin. The sample keeps nothing. */
VT_MODULE_EXPORT int VT_CDECL VtSetCallerContext(const VtCallerContext* context) {
  (void)context;
  return VT_OK;
}
