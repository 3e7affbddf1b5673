// The export shell of our key-type modules: what every export does around
// its key, the same in every module. An export here
//   - catches at its edge: nothing thrown leaves it (-104 for memory, -1103
//     for the rest);
//   - checks its arguments before the key is opened: a bad call (a null
//     pointer, a negative or oversized length, a NUL inside a counted text)
//     is -1102 whatever the state of the key, and loads, prompts and
//     touches nothing;
//   - keeps the buffer rules of out_buffer.h.
// The key object is the module's own: `run(f)` opens it (store, library,
// sessions), calls `f(key)` and returns its status, closing what it opened.
// The key offers idValue, signValue, certDns, cspName, deviceForDn,
// initCard, deleteByDn, createRequest and writeCertificates with one
// signature in every module.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vartok/key_module.h"
#include "module_status.h"
#include "out_buffer.h"
#include "platform/secret.h"

namespace vtmod {

constexpr std::size_t kMaxText = 4096;        // media IDs, DNs, PINs, request texts
constexpr int kMaxCertificateText = 1 << 16;  // WritePKCS7's joined certificates
constexpr int kMaxKeyInfo = 2048;             // the control's public-key info is at most 1,000 bytes

// The body's status; a throw becomes a status here.
template <class Body>
int atEdge(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return code::kNoMemory;
  } catch (...) {
    return code::kInternal;
  }
}

// A NUL-terminated input text no longer than kMaxText; false for null or
// longer. A PIN goes straight into a vt::SecretText: no ordinary string holds it.
template <class Text>
bool inText(const char* p, Text& out) {
  if (!p) return false;
  const std::size_t n = strnlen(p, kMaxText + 1);
  if (n > kMaxText) return false;
  out.assign(p, n);
  return true;
}

// `length` bytes of an input that must hold no NUL among them.
inline bool inCounted(const char* p, int length, int max, std::string& out) {
  if (length < 0 || length > max || (!p && length > 0)) return false;
  if (length == 0) {
    out.clear();
    return true;
  }
  if (std::memchr(p, '\0', static_cast<std::size_t>(length))) return false;
  out.assign(p, static_cast<std::size_t>(length));
  return true;
}

// An output and its size variable as a size query or an answer can use
// them: the size variable is there, and an offered buffer has no negative size.
inline bool inOut(const void* out, const int* size) { return size && (!out || *size >= 0); }

namespace shell {

template <class Run>
int getIdValue(Run&& run, const char* mediaId, unsigned char* out, int* size) noexcept {
  return atEdge([&] {
    std::string id;
    if (!inText(mediaId, id) || !inOut(out, size)) return code::kBadArgument;
    return run([&](auto& key) {
      std::vector<uint8_t> value;
      const int c = key.idValue(id, value);
      return c != code::kOk ? c : putBytes(value.data(), value.size(), out, size);
    });
  });
}

// The size is asked of the key first (it knows it without signing), so a
// size query or a short buffer never makes the key sign.
template <class Run>
int getPubKeySignValue(Run&& run, const unsigned char* random4, const char* keySerial, const unsigned char* keyInfo,
                       int keyInfoLength, unsigned char* out, int* size) noexcept {
  return atEdge([&] {
    std::string serial;
    if (!random4 || !inText(keySerial, serial) || !inOut(out, size) || keyInfoLength <= 0 ||
        keyInfoLength > kMaxKeyInfo || !keyInfo)
      return code::kBadArgument;
    const std::vector<uint8_t> info(keyInfo, keyInfo + keyInfoLength);
    return run([&](auto& key) {
      std::vector<uint8_t> value;
      std::size_t need = 0;
      int c = key.signValue(serial, random4, info, true, value, need);
      if (c != code::kOk) return c;
      c = fitOut(need, out, size);
      if (c != code::kOk || !out) return c;
      c = key.signValue(serial, random4, info, false, value, need);
      return c != code::kOk ? c : putBytes(value.data(), value.size(), out, size);
    });
  });
}

// A text answer of the key: `answer(key, text)` fills it and returns a status.
template <class Run, class Answer>
int textAnswer(Run&& run, char* out, int* size, Answer&& answer) noexcept {
  return atEdge([&] {
    if (!inOut(out, size)) return code::kBadArgument;
    return run([&](auto& key) {
      std::string text;
      const int c = answer(key, text);
      return c != code::kOk ? c : putText(text, out, size);
    });
  });
}

// A text answer for one input text (a key serial, a DN): `answer(key, input, text)`.
template <class Run, class Answer>
int textAnswerFor(Run&& run, const char* input, char* out, int* size, Answer&& answer) noexcept {
  return atEdge([&] {
    std::string in;
    if (!inText(input, in) || !inOut(out, size)) return code::kBadArgument;
    return run([&](auto& key) {
      std::string text;
      const int c = answer(key, in, text);
      return c != code::kOk ? c : putText(text, out, size);
    });
  });
}

template <class Run>
int getAllCertDn(Run&& run, const char* keySerial, char* out, int* size) noexcept {
  return textAnswerFor(run, keySerial, out, size,
                       [](auto& key, const std::string& serial, std::string& dns) { return key.certDns(serial, dns); });
}

template <class Run>
int cspName(Run&& run, char* out, int* size) noexcept {
  return textAnswer(run, out, size, [](auto& key, std::string& csp) {
    csp = key.cspName();
    return code::kOk;
  });
}

template <class Run>
int getDeviceSn(Run&& run, const char* dn, char* out, int* size) noexcept {
  return textAnswerFor(run, dn, out, size, [](auto& key, const std::string& text, std::string& mediaId) {
    return key.deviceForDn(text, mediaId);
  });
}

// A count; a key that cannot be read counts nothing (the export has no
// status to tell it with).
template <class Run, class Count>
int countAnswer(Run&& run, Count&& count) noexcept {
  const int n = atEdge([&] { return run([&](auto& key) { return count(key); }); });
  return n < 0 ? 0 : n;
}

template <class Run>
int initCard(Run&& run, const char* mediaId, const char* pin, const char* pinAgain) noexcept {
  return atEdge([&] {
    std::string id;
    vt::SecretText p1, p2;  // wiped when they go, also when the key throws
    if (!inText(mediaId, id) || !inText(pin, p1) || !inText(pinAgain, p2)) return code::kBadArgument;
    return run([&](auto& key) { return key.initCard(id, p1, p2); });
  });
}

// `forget(serial)` drops what is cached for the key; forgetting what is
// not cached is no failure.
template <class Forget>
int clearPinCache(const char* keySerial, Forget&& forget) noexcept {
  return atEdge([&] {
    std::string serial;
    if (!inText(keySerial, serial)) return code::kBadArgument;
    return forget(serial);
  });
}

template <class Run>
int deleteTempKeyOrCert(Run&& run, const char* dn, int dnLength, const char* keySerial, int* result) noexcept {
  return atEdge([&] {
    std::string text, serial;
    if (!inCounted(dn, dnLength, static_cast<int>(kMaxText), text) || !inText(keySerial, serial) || !result)
      return code::kBadArgument;
    return run([&](auto& key) {
      int removed = 0;
      const int c = key.deleteByDn(serial, text, removed);
      if (c == code::kOk) *result = removed;
      return c;
    });
  });
}

// No size query: the control always offers 4,096 bytes, and a query would
// have to make a key pair to know the size. A null output is -1102.
template <class Run>
int createPkcs10(Run&& run, const char* request, int requestLength, const char* keySerial, unsigned char* out,
                 int* size) noexcept {
  return atEdge([&] {
    std::string text, serial;
    if (!inCounted(request, requestLength, static_cast<int>(kMaxText), text) || !inText(keySerial, serial) ||
        !out || !size || *size < 0)
      return code::kBadArgument;
    return run([&](auto& key) {
      std::string pkcs10;
      const int c = key.createRequest(serial, text, static_cast<std::size_t>(*size), pkcs10);
      if (c == code::kBufferTooSmall) *size = static_cast<int>(pkcs10.size() + 1);
      if (c != code::kOk) return c;
      return putText(pkcs10, reinterpret_cast<char*>(out), size);
    });
  });
}

template <class Run>
int writePkcs7(Run&& run, const char* keySerial, const char* certificates, int length) noexcept {
  return atEdge([&] {
    std::string serial, text;
    if (!inText(keySerial, serial) || !inCounted(certificates, length, kMaxCertificateText, text))
      return code::kBadArgument;
    return run([&](auto& key) { return key.writeCertificates(serial, text); });
  });
}

}  // namespace shell
}  // namespace vtmod

// The exports whose bodies are the shell's alone, over the module's `run`.
// A module's own exports (media IDs, CSP names, counts, checks, caches) it
// writes itself.
#define VT_SHELL_EXPORTS(run)                                                                                            \
  VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) noexcept {                \
    return vtmod::shell::getIdValue(run, mediaId, out, size);                                                            \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,                  \
                                                   const unsigned char* keyInfo, int keyInfoLength,                      \
                                                   unsigned char* out, int* size) noexcept {                             \
    return vtmod::shell::getPubKeySignValue(run, random4, keySerial, keyInfo, keyInfoLength, out, size);                 \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size) noexcept {                     \
    return vtmod::shell::getAllCertDn(run, keySerial, out, size);                                                        \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL CSPName(char* out, int* size) noexcept { return vtmod::shell::cspName(run, out, size); } \
  VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) noexcept {                             \
    return vtmod::shell::getDeviceSn(run, dn, out, size);                                                                \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain) noexcept {          \
    return vtmod::shell::initCard(run, mediaId, pin, pinAgain);                                                          \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial,                 \
                                                    int* result) noexcept {                                              \
    return vtmod::shell::deleteTempKeyOrCert(run, dn, dnLength, keySerial, result);                                      \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char* request, int requestLength, const char* keySerial,              \
                                             unsigned char* out, int* size) noexcept {                                   \
    return vtmod::shell::createPkcs10(run, request, requestLength, keySerial, out, size);                                \
  }                                                                                                                      \
  VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length) noexcept {       \
    return vtmod::shell::writePkcs7(run, keySerial, certificates, length);                                               \
  }
