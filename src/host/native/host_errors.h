// The host's own failures, for requests that never reach a member. They are
// the HRESULTs a script meets from IDispatch for the same faults (or, for
// faults only a message can have, the nearest system code), so that one page
// handles both worlds alike; each comes with a message of its own.
#pragma once
#include "core/status.h"

namespace vt::native {

constexpr HResult hresult(uint32_t v) { return static_cast<HResult>(v); }

// E_INVALIDARG: not a request (not JSON, not an object, over 1 MiB, a field
// missing or of the wrong type).
inline constexpr HResult kBadRequest = hresult(0x80070057u);
// DISP_E_UNKNOWNNAME: no member of that name.
inline constexpr HResult kUnknownMember = hresult(0x80020006u);
// DISP_E_BADPARAMCOUNT: too many or too few arguments.
inline constexpr HResult kBadArgCount = hresult(0x8002000Eu);
// DISP_E_TYPEMISMATCH: an argument of the wrong type.
inline constexpr HResult kBadArgType = hresult(0x80020005u);
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER): the answer would be larger
// than a browser takes from a host.
inline constexpr HResult kAnswerTooLarge = hresult(0x8007007Au);
// HRESULT_FROM_WIN32(ERROR_BADDB): the host's configuration file is malformed.
inline constexpr HResult kConfigUnreadable = hresult(0x800703F1u);

}  // namespace vt::native
