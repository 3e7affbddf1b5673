// Reading what a PKCS#11 library reports, never trusting its sizes: slot
// lists, token information, attribute values and object searches. A count
// or length larger than the room given, or one past a sane limit, is -302.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "p11_settings.h"
#include "pkcs11_header.h"

namespace p11key {

using Bytes = std::vector<uint8_t>;

struct Token {
  CK_SLOT_ID slot = 0;
  std::string serial, label;  // blank padding removed
  CK_FLAGS flags = 0;
  CK_TOKEN_INFO info = {};
};

// The slots that hold a token.
int slotsWithToken(CK_FUNCTION_LIST* fn, std::vector<CK_SLOT_ID>& out);
int tokenInfo(CK_FUNCTION_LIST* fn, CK_SLOT_ID slot, Token& out);

// The present tokens the module serves: usable ones (a serial number a
// media ID can be, and room for key pairs: not write-protected, as NSS's
// slot of mere crypto services is) of the configured label and slot, where
// they are configured. A token whose information cannot be read is passed
// over. When the settings choose a token and none is served: -303.
int servedTokens(CK_FUNCTION_LIST* fn, const Settings& settings, std::vector<Token>& out);
// The served token with serial number `serial`: 0, -101 or -303.
int findToken(CK_FUNCTION_LIST* fn, const Settings& settings, const std::string& serial, Token& out);

// One attribute's value. -405 when the object lacks it (or hides it).
int readAttribute(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE type, Bytes& out);
// A CK_BBOOL attribute; a missing one is `fallback`.
int readBool(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE type, bool fallback,
             bool& out);

// The objects matching `templ`.
int findObjects(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, std::vector<CK_ATTRIBUTE> templ,
                std::vector<CK_OBJECT_HANDLE>& out);
// The objects of one class (and, for certificates, X.509 only).
int findClass(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_CLASS cls, std::vector<CK_OBJECT_HANDLE>& out);

// Whether the token signs with mechanism `m`.
bool hasMechanism(CK_FUNCTION_LIST* fn, CK_SLOT_ID slot, CK_MECHANISM_TYPE m);

}  // namespace p11key
