// The two ways a variable-length answer is fetched from a module: a size
// query followed by a call with a buffer of the reported size, and a fixed
// buffer with one larger retry when the module answers -1101.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "vartok/key_module.h"

namespace vt {

// The largest answer the control takes from a module: generous for any real
// certificate, request or list, and a fixed bound on what a module's size
// word can make the control allocate. A larger size is -10004. The vendors'
// header states it.
constexpr int kMaxModuleAnswerBytes = VT_MAX_OUTPUT_SIZE;

// Size query, then the call. `call(buffer, &size)` returns the module's
// status. On success `out` holds exactly the bytes the second call reported.
// A negative size, one above kMaxModuleAnswerBytes (nothing is allocated
// for it), or a second-call size beyond the buffer the first call asked
// for, is -10004: nothing past the allocation is ever read.
template <class Call>
StatusCode queryThenCall(Call call, std::vector<uint8_t>& out) {
  int size = 0;
  StatusCode code = call(nullptr, &size);
  if (code != status::kOk) return code;
  if (size < 0 || size > kMaxModuleAnswerBytes) return status::kModuleSizeInvalid;
  out.assign(static_cast<std::size_t>(size), 0);
  const int offered = size;
  code = call(out.empty() ? nullptr : out.data(), &size);
  if (code != status::kOk) return code;
  if (size < 0 || size > offered) return status::kModuleSizeInvalid;
  out.resize(static_cast<std::size_t>(size));
  return status::kOk;
}

// A fixed buffer of `bufferBytes` with the size variable at `offeredSize`;
// when the module answers -1101 asking for more than `offeredSize`, one
// retry with a zeroed buffer of (size + 1) bytes and the size as the module
// left it; a size above kMaxModuleAnswerBytes is -10004 with no retry.
// `buffer` is the last buffer handed to the module.
template <class Call>
StatusCode callWithRetry(std::size_t bufferBytes, int offeredSize, Call call, std::vector<char>& buffer) {
  buffer.assign(bufferBytes, 0);
  int size = offeredSize;
  StatusCode code = call(buffer.data(), &size);
  if (code == status::kBufferTooSmall && size > offeredSize) {
    if (size > kMaxModuleAnswerBytes) return status::kModuleSizeInvalid;
    buffer.assign(static_cast<std::size_t>(size) + 1, 0);
    code = call(buffer.data(), &size);
  }
  return code;
}

// callWithRetry where a buffer of the size the module asked for cannot be
// had: -10005, `buffer` then empty, so that the member (or a walk over all
// types) goes on.
template <class Call>
StatusCode callWithRetryOrNoMemory(std::size_t bufferBytes, int offeredSize, Call call, std::vector<char>& buffer) {
  try {
    return callWithRetry(bufferBytes, offeredSize, call, buffer);
  } catch (const std::bad_alloc&) {
    buffer.clear();
    return status::kNoMemory;
  }
}

// The text in a module's buffer up to its first NUL, never past the buffer.
inline std::string_view textInBuffer(const std::vector<char>& buffer) {
  return std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace vt
