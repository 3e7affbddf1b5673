// CVartok's members, independent of COM: the COM shell on Windows and the
// command-line host on Linux both forward to this. The members are declared
// from the member table (core/members.table), in DISPID order; a property's
// getter is get_ and its name (get_errorNo).
//
// The file rule: every member is defined in a file of its own, named for it
// in snake case (getMediaIDCounts in get_media_id_counts.cpp, a property
// without its get_: Version in version.cpp). GetIDValue, errorNo, Version
// and EmptySSL are in core/, the device and media members in device/, the
// enrolment members in enrol/; the build takes each member's body file by
// this rule, and fails naming a member without one. Steps that several
// members share live in files named for the step (device/media_id.cpp,
// device/check_export.cpp).
// Every member's body runs through memberEdge (core/member_edge.h); its
// module calls go through withExport (core/module_call.h).
#pragma once
#include <cstdint>

#include "core/caller.h"
#include "core/consent.h"
#include "core/env.h"
#include "core/status.h"
#include "platform/bstr.h"

namespace vt {

class Control {
 public:
  // `caller` tells the origin policy who calls this object; null for local
  // code (then env's own caller, if any, applies). The sites its person
  // allows once are this object's own, or `once`'s when a host keeps them
  // for longer than one object (the browsers' host: for a frame's life).
  explicit Control(const Env& env, Caller* caller = nullptr, AllowedOnce* once = nullptr)
      : env_{env.registry, env.modules, env.log, caller ? caller : env.caller, env.consent, once ? once : &once_} {}

  // A null [out] pointer gives E_POINTER and nothing else happens: the
  // dispatch layer never passes one, direct vtable callers might.
#include "members/control_members.inc"

  const Env& env() const { return env_; }

 private:
  AllowedOnce once_;
  const Env env_;  // the caller's own copy: the registry and the rest are shared
};

}  // namespace vt
