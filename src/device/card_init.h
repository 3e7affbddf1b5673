// The step behind initCardWithMediaID and initCard. These members write no
// log records of their own, and the PIN lives only for the call: every copy
// of it is wiped before it is freed.
#pragma once
#include <string_view>

#include "core/env.h"
#include "core/status.h"
#include "platform/secret.h"

namespace vt {

// _initCard: "InitCard" with the media ID, the PIN and the PIN again. No log
// record; errorNo untouched.
StatusCode initOneCard(const Env& env, std::u16string_view typeCode, std::u16string_view mediaId,
                       const SecretWide& pin);

}  // namespace vt
