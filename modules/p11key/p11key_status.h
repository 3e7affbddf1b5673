// The PKCS#11 key's answers: the software key's codes wherever the meaning
// is the same, and a few of its own for what only a PKCS#11 library can say.
#pragma once
#include "module_status.h"

namespace p11key::code {

using vtmod::code::kOk;
constexpr int kNoToken = -101;        // no present token with that media ID, or it was removed
using vtmod::code::kNoMemory;      // out of memory, in the module or the library
constexpr int kPin = -200;            // wrong PIN, no PIN to be had (prompt cancelled), PIN not set yet
constexpr int kLocked = -221;         // the token locked the PIN
constexpr int kPinExpired = -222;     // the token wants the PIN changed first
constexpr int kInitRefused = -230;    // the token cannot be initialised (C_InitToken refused)
constexpr int kTokenBusy = -231;      // another program holds sessions on the token
constexpr int kNoLibrary = -300;      // the library is not configured, not loadable, or does not initialise
constexpr int kTokenFailed = -301;    // the library or token failed (device or general error, unknown codes)
constexpr int kNonsense = -302;       // the library answered what cannot be right (sizes, texts)
constexpr int kNoConfiguredToken = -303;  // the configured slot or label matches no usable token
constexpr int kStoreWrite = -352;     // the token refused to store an object (full, write-protected)
constexpr int kCertAgain = -353;      // that certificate is already on the token
constexpr int kKeyGen = -403;         // key pair generation failed
constexpr int kRequest = -404;        // request text malformed, or the request could not be made
constexpr int kNotFound = -405;       // nothing on the token matches the DN or public key
constexpr int kCertParse = -407;      // a certificate text is not base64 DER of a certificate
constexpr int kCertNoKey = -408;      // no key pair on the token matches the certificate
constexpr int kUnsupported = -411;    // KEY/FORMAT, key kind or mechanism the token lacks; EC-then-RSA
using vtmod::code::kBufferTooSmall;
using vtmod::code::kBadArgument;   // also: PIN texts differ
using vtmod::code::kInternal;

}  // namespace p11key::code
