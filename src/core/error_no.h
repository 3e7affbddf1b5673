// errorNo: one status for the whole loaded DLL, shared by every object.
// Written without a lock; relaxed atomics keep concurrent writes defined.
#pragma once
#include <atomic>
#include "core/status.h"

namespace vt {

inline std::atomic<StatusCode> g_errorNo{0};

inline void setErrorNo(StatusCode code) noexcept { g_errorNo.store(code, std::memory_order_relaxed); }
inline StatusCode errorNo() noexcept { return g_errorNo.load(std::memory_order_relaxed); }

}  // namespace vt
