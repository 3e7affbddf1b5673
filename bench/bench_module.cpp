// VtBenchKey: a key-type module that answers every export at once with
// fixed data and touches nothing else, so that what a benchmark measures
// around it is the control's work and the OS's load and free.
#include <cstring>

#include "vartok/key_module.h"  // VT_MODULE_EXPORT: what a vendor's module uses too

namespace {

// A query (null output) learns the size; an answer copies it.
int answer(const void* data, int length, void* out, int* size) {
  if (!size) return -1;
  if (!out) {
    *size = length;
    return 0;
  }
  if (*size < length) {
    *size = length;
    return -1101;
  }
  std::memcpy(out, data, static_cast<std::size_t>(length));
  *size = length;
  return 0;
}

int text(const char* s, char* out, int* size) {
  const int n = static_cast<int>(std::strlen(s));
  if (!out || !size || *size <= n) {
    if (size) *size = n + 1;
    return out ? -1101 : 0;
  }
  std::memcpy(out, s, static_cast<std::size_t>(n) + 1);
  *size = n;
  return 0;
}

unsigned char gId[20] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10, 0x32,
                         0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x11, 0x22, 0x33, 0x44};
// Three 66-byte signature records at the 68-byte stride.
unsigned char gSign[3 * 68] = {0x00, 0x40};
// A request-sized answer of base64 text, made by the compiler: the module
// has no initializer, so that its load is only the loader's work.
struct P10 {
  char text[1200];
};
constexpr P10 makeP10() {
  P10 p{};
  for (std::size_t i = 0; i < sizeof p.text - 1; ++i)
    p.text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64];
  return p;
}
constexpr P10 kP10 = makeP10();
const char* const gP10 = kP10.text;

}  // namespace

// As every module of the current header may: told who calls, it keeps nothing.
VT_MODULE_EXPORT int VT_CDECL VtSetCallerContext(const VtCallerContext*) { return 0; }
VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char*, unsigned char* out, int* size) {
  return answer(gId, sizeof gId, out, size);
}
VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char*, const char*, const unsigned char*, int,
                                                unsigned char* out, int* size) {
  return answer(gSign, sizeof gSign, out, size);
}
VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char*, char* out, int* size) {
  static const char dns[] = "CN=Bench User,O=Vartok||CN=Bench Two,O=Vartok";
  return answer(dns, sizeof dns, out, size);  // the text and its NUL
}
VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) { return text("BENCH-0001", out, size); }
VT_MODULE_EXPORT int VT_CDECL GetListNum() { return 1; }
VT_MODULE_EXPORT int VT_CDECL CheckDriver(char*) { return 1; }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char*) { return 1; }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char*) { return 1; }
VT_MODULE_EXPORT int VT_CDECL clearAllPinCache() { return 0; }
VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char*) { return 0; }
VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char*, int, const char*, unsigned char* out, int* size) {
  return answer(gP10, static_cast<int>(sizeof kP10.text - 1), out, size);
}
VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char*, const char*, int) { return 0; }
