// The edge of every member: every member's body runs through memberEdge, so
// that a check that applies to all of them goes in here once. Nothing thrown
// inside a member leaves it. The only exceptions our code can meet are failed
// allocations; they become the status -10005, reported the way the member
// reports its failures.
#pragma once
#include <new>
#include <string_view>

#include "core/env.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/status.h"
#include "platform/bstr.h"

namespace vt {

enum class Report {
  ErrorInfo,    // errorNo, COM error information, the code as HRESULT
  ErrorNoOnly,  // errorNo; S_OK
  HResultOnly,  // errorNo and the code as HRESULT, no error information
  None,         // errorNo untouched; E_OUTOFMEMORY
};

// `env` is what the control works against: what a check over every member
// needs to know.
template <class Body>
HResult memberEdge([[maybe_unused]] const Env& env, Report report, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    switch (report) {
      case Report::ErrorInfo: return publishError(status::kNoMemory);
      case Report::ErrorNoOnly: setErrorNo(status::kNoMemory); return kSOk;
      case Report::HResultOnly: setErrorNo(status::kNoMemory); return status::kNoMemory;
      case Report::None: break;
    }
    return kEOutOfMemory;
  }
}

// Hands a new BSTR of `text` to an [out] parameter; throws bad_alloc when it
// cannot be allocated, so that the member edge reports it.
void putBstr(Bstr* out, std::u16string_view text);

}  // namespace vt
