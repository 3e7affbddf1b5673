// Status codes: 0 is success; the control's own failures are the negative
// codes below; a module's non-zero return is passed on unchanged.
#pragma once
#include <cstdint>

namespace vt {

using StatusCode = int32_t;
using HResult = int32_t;

constexpr HResult kSOk = 0;
constexpr HResult kSFalse = 1;
constexpr HResult kENotImpl = static_cast<HResult>(0x80004001u);
constexpr HResult kEPointer = static_cast<HResult>(0x80004003u);
constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000Eu);

namespace status {
constexpr StatusCode kOk = 0;
constexpr StatusCode kTypeNotConfigured = -10002;
constexpr StatusCode kModuleNotLoadable = -10000;
constexpr StatusCode kExportMissing = -10001;
constexpr StatusCode kBadParameter = -10003;
// A module claimed to have written more than the buffer it was given, or a
// size that cannot be a buffer's (negative): its output is not read.
constexpr StatusCode kModuleSizeInvalid = -10004;
// The control could not allocate memory for the call.
constexpr StatusCode kNoMemory = -10005;
// The calling page's origin is not allowed by the origin policy.
constexpr StatusCode kPageNotAllowed = -10006;
constexpr StatusCode kTypeOneKey = -10009;
constexpr StatusCode kCheckAnsweredNo = -1104;
constexpr StatusCode kNoSignValue = -1201;
constexpr StatusCode kSslCacheFailed = -1204;
// Module code: the buffer offered was too small.
constexpr StatusCode kBufferTooSmall = -1101;
}  // namespace status

}  // namespace vt
