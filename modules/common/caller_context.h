// What the control tells our modules of the caller before a member's module
// calls (the optional export VtSetCallerContext): the page's origin, the key
// type's name and the window a dialog should belong to. The struct and the
// function type are the public module header's.
#pragma once
#include <optional>
#include <string>

#include "caller_key.h"
#include "vartok/key_module.h"

namespace vtmod {

// The caller as this module was last told on this thread. The control sets
// it on the thread that then calls the member's exports, so two pages served
// on two threads at once each keep their own. Never told: local code.
struct Caller {
  std::optional<std::string> origin;  // nullopt: local code
  std::string keyTypeName;            // empty: not given
  void* ownerWindow = nullptr;

  bool local() const { return !origin; }
  CallerKey key() const { return origin ? CallerKey::page(*origin) : CallerKey::local(); }
};

// The longest origin or key type name taken; a longer one is not cut (a
// cut origin could name another site) but read as a page nobody can name.
constexpr std::size_t kMaxContextText = 1024;

// Takes the control's context over, copying its texts. A context too short
// to hold the origin, or whose texts are too long, is a page of unknown
// origin: never local code, so no PIN setting and no local unlock serve it.
// A null context is local code (as a module never told). Returns 0.
int setCallerContext(const VtCallerContext* context) noexcept;

const Caller& currentCaller() noexcept;

}  // namespace vtmod

// The export, the same in every module of ours that takes the context.
#define VT_CALLER_CONTEXT_EXPORT                                                                    \
  VT_MODULE_EXPORT int VT_CDECL VtSetCallerContext(const VtCallerContext* context) noexcept {       \
    return vtmod::setCallerContext(context);                                                        \
  }
