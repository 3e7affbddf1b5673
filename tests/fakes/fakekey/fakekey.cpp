// fakekey: every export of the key-type module interface, answering from
// "<module file>.cfg" and recording each call in "<module file>.calls"
// (formats in fake_config.h). A well-behaved module: it never writes past
// the size it is offered; misbehaviour is told through "size=".
#include <algorithm>
#include <cstring>

#include "vartok/key_module.h"
#include "fake_config.h"

using fakekey::Answer;
using fakekey::CallRecord;

namespace {
constexpr int kBufferTooSmall = -1101;

long textNeed(const Answer& a) { return a.need >= 0 ? a.need : static_cast<long>(a.output.size()) + 1; }

// Writes at most `room` bytes of the answer, then a NUL when there is room.
void putText(const Answer& a, char* out, long room) {
  if (!out || room <= 0) return;
  const long n = std::min<long>(static_cast<long>(a.output.size()), room);
  if (n > 0) std::memcpy(out, a.output.data(), static_cast<std::size_t>(n));  // no output: data() may be null
  if (n < room) out[n] = '\0';
}

// The answer into a buffer of *size bytes: as much of the output as fits,
// a NUL after it when `nul` and there is room, then the size variable.
int answer(const Answer& a, unsigned char* out, int* size, bool nul) {
  const long room = *size;
  const long n = std::min<long>(static_cast<long>(a.output.size()), room);
  if (n > 0) std::memcpy(out, a.output.data(), static_cast<std::size_t>(n));
  if (nul && n < room) out[n] = 0;
  *size = static_cast<int>(a.size >= 0 ? a.size : static_cast<long>(a.output.size()));
  return a.ret;
}

// Size query with a null pointer, then the answer.
int query(const Answer& a, unsigned char* out, int* size) {
  if (!size) return -1;
  if (!out) {
    *size = static_cast<int>(a.need >= 0 ? a.need : static_cast<long>(a.output.size()) + (a.text ? 1 : 0));
    return a.qret;
  }
  return answer(a, out, size, a.text);
}

// A fixed buffer: -1101 with the size needed when the offer is short.
int fixedBuffer(const Answer& a, char* out, int* size) {
  if (!size) return -1;
  if (a.ret != 0) {
    putText(a, out, *size);
    if (a.size >= 0) *size = static_cast<int>(a.size);
    return a.ret;
  }
  if (*size < textNeed(a)) {
    *size = static_cast<int>(textNeed(a));
    return kBufferTooSmall;
  }
  putText(a, out, *size);
  *size = static_cast<int>(a.size >= 0 ? a.size : static_cast<long>(a.output.size()));
  return 0;
}

int check(const char* name, char* buffer) {
  CallRecord(name).pointer("buffer", buffer);
  Answer a = fakekey::answerFor(name, 1);
  putText(a, buffer, 1023);
  return a.ret;
}
}  // namespace

VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) noexcept {
  CallRecord("GetIDValue").text("media", mediaId).pointer("out", out).number("size", size ? *size : -1);
  return query(fakekey::answerFor("GetIDValue", 0), out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,
                                                 const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                                 int* size) noexcept {
  CallRecord("GetPubKeySignValue")
      .bytes("random", random4, 4)
      .text("serial", keySerial)
      .bytes("info", keyInfo, keyInfoLength)
      .number("infolen", keyInfoLength)
      .pointer("out", out)
      .number("size", size ? *size : -1);
  return query(fakekey::answerFor("GetPubKeySignValue", 0), out, size);
}

VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size) noexcept {
  CallRecord("getAllCertDN").text("serial", keySerial).pointer("out", out).number("size", size ? *size : -1);
  Answer a = fakekey::answerFor("getAllCertDN", 0);
  a.text = true;
  return query(a, reinterpret_cast<unsigned char*>(out), size);
}

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) noexcept {
  CallRecord("GetMediaID").number("size", size ? *size : -1);
  return fixedBuffer(fakekey::answerFor("GetMediaID", 0), out, size);
}

VT_MODULE_EXPORT int VT_CDECL CSPName(char* out, int* size) noexcept {
  CallRecord("CSPName").number("size", size ? *size : -1);
  return fixedBuffer(fakekey::answerFor("CSPName", 0), out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) noexcept {
  CallRecord("GetDeviceSN").text("dn", dn).number("size", size ? *size : -1);
  return fixedBuffer(fakekey::answerFor("GetDeviceSN", 0), out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) noexcept {
  CallRecord("GetCSPName").text("dn", dn).number("size", size ? *size : -1);
  return fixedBuffer(fakekey::answerFor("GetCSPName", 0), out, size);
}

VT_MODULE_EXPORT int VT_CDECL GetListNum(void) noexcept {
  CallRecord("GetListNum");
  return fakekey::answerFor("GetListNum", 0).ret;
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer) noexcept { return check("CheckDriver", buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer) noexcept { return check("CheckCSP", buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer) noexcept { return check("CheckDevice", buffer); }

VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain) noexcept {
  CallRecord("InitCard").text("media", mediaId).text("pin", pin).text("pin2", pinAgain);
  return fakekey::answerFor("InitCard", 0).ret;
}

VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) noexcept {
  CallRecord("clearAllPinCache");
  return fakekey::answerFor("clearAllPinCache", 0).ret;
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) noexcept {
  CallRecord("clearPinCache").text("serial", keySerial);
  return fakekey::answerFor("clearPinCache", 0).ret;
}

VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial, int* result) noexcept {
  CallRecord("deleteTempKeyOrCert")
      .counted("dn", "dnlen", dn, dnLength)
      .text("serial", keySerial)
      .number("result", result ? *result : -1);
  Answer a = fakekey::answerFor("deleteTempKeyOrCert", 0);
  if (result) *result = a.result;
  return a.ret;
}

VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char* request, int requestLength, const char* keySerial,
                                           unsigned char* out, int* size) noexcept {
  CallRecord("CreatePKCS10")
      .counted("req", "reqlen", request, requestLength)
      .text("serial", keySerial)
      .number("size", size ? *size : -1);
  const Answer a = fakekey::answerFor("CreatePKCS10", 0);
  if (!size || !out) return -1;
  return answer(a, out, size, false);  // no size query, and the NUL is the answer's own
}

VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length) noexcept {
  CallRecord("WritePKCS7")
      .text("serial", keySerial)
      .counted("certs", "len", certificates, length)
      .number("nul", certificates && length >= 0 ? certificates[length] : -1);
  return fakekey::answerFor("WritePKCS7", 0).ret;
}
