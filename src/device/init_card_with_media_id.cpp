// initCardWithMediaID: initialises one key, named by its media ID, with a PIN.
#include <string>

#include "core/control.h"
#include "core/error_no.h"
#include "core/member_edge.h"
#include "device/card_init.h"
#include "platform/secret.h"

namespace vt {

HResult Control::initCardWithMediaID(BstrIn bstrPin, BstrIn bstrShellNum, BstrIn bstrType) noexcept {
  return memberEdge(env_, MemberId::initCardWithMediaID, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    const SecretWide pin = bstrSecret(bstrPin);
    const std::u16string mediaId = bstrToNul(bstrShellNum);
    setErrorNo(initOneCard(env_, type, mediaId, pin));
    return kSOk;
  });
}

}  // namespace vt
