// What the media ID, key count and PIN cache members share around their
// per-type step: the shape of a member over one key type (getMediaID,
// getMediaIDCounts), and how a member over every configured key type
// (getAllMediaID, getAllMediaIDCounts, clearAllPinCache) turns its visits
// into errorNo and its result. Each member keeps its own step and answer.
#pragma once
#include <string>

#include "core/env.h"
#include "core/error_no.h"
#include "core/key_type_registry.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "core/status.h"
#include "device/type_walk.h"
#include "platform/bstr.h"
#include "platform/codepage.h"
#include "platform/error_info.h"

namespace vt {

// The log tags of a member over one key type; `enterFormat` takes the type
// code as its one %s.
struct OneTypeTags {
  const char* enter;
  const char* leave;
  const char* enterFormat;
};

// The type code taken over its whole length, the enter record with it,
// then `step(type, log)`, whose code goes to errorNo. Always S_OK.
template <class Step>
HResult oneTypeMember(const Env& env, MemberId member, BstrIn bstrType, const OneTypeTags& tags, Step step) {
  return memberEdge(env, member, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    LogScope log(env.log, tags.enter, tags.leave, tags.enterFormat, toThreadAnsi(type).c_str());
    setErrorNo(step(type, log));
    return kSOk;
  });
}

// clearAllPinCache: errorNo set to 0, then `step(type)` for every type in the
// reverse type walk, failing or not; each failing code is stored in errorNo,
// so the one that stays is of the failing type listed first. Returns it.
template <class Step>
StatusCode visitEveryType(const Env& env, Step step) {
  StatusCode result = status::kOk;
  setErrorNo(result);
  reverseTypeWalk(env, [&](const KeyTypeRef& type) {
    const StatusCode code = step(type);
    if (code != status::kOk) {
      result = code;
      setErrorNo(result);
    }
    return true;
  });
  return result;
}

// getAllMediaID, getAllMediaIDCounts: errorNo set to 0, then `found(type)`
// (whether the type has a key plugged in) for each type in the reverse type
// walk; a type that fails is passed over unreported by its step. A key of a
// type-one code ends the walk and withdraws the whole answer with -10009,
// which goes back without an older member's COM error information. Returns
// the code errorNo ends with; the member drops what it gathered on -10009.
template <class Found>
StatusCode withdrawOnTypeOneKey(const Env& env, Found found) {
  StatusCode result = status::kOk;
  setErrorNo(result);
  reverseTypeWalk(env, [&](const KeyTypeRef& type) {
    if (!found(type) || !isTypeOneCode(type)) return true;
    result = status::kTypeOneKey;
    setErrorNo(result);
    clearErrorInfo();
    return false;
  });
  return result;
}

}  // namespace vt
