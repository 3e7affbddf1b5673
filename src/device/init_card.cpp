// initCard: initialises every key of a key type with a PIN.
#include <string>

#include "core/control.h"
#include "core/error_no.h"
#include "core/member_edge.h"
#include "device/card_init.h"
#include "device/media_id.h"
#include "platform/secret.h"

namespace vt {

HResult Control::initCard(BstrIn bstrPin, BstrIn bstrType) noexcept {
  return memberEdge(env_, MemberId::initCard, [&]() -> HResult {
    const SecretWide pin = bstrSecret(bstrPin);
    const std::u16string type = bstrWhole(bstrType);
    // _getShellNum logs the type code and the media IDs, never the PIN.
    const ShellNumAnswer list = getShellNum(env_, type);
    if (list.code != status::kOk) {
      setErrorNo(list.code);
      return kSOk;
    }
    // Media IDs are taken from the front up to each "|" that has text before
    // it; the first failure ends the member, keys after it are not touched.
    std::u16string_view rest = list.mediaIds;
    for (;;) {
      const std::size_t bar = rest.find(u'|');
      if (bar == std::u16string_view::npos || bar == 0) break;
      const StatusCode code = initOneCard(env_, type, rest.substr(0, bar), pin);
      rest.remove_prefix(bar + 1);
      if (code != status::kOk) {
        setErrorNo(code);
        return kSOk;
      }
    }
    // What is left, a leading "|" included, is the last media ID; "A|"
    // leaves nothing and so makes no empty one.
    if (!rest.empty()) {
      const StatusCode code = initOneCard(env_, type, rest, pin);
      if (code != status::kOk) {
        setErrorNo(code);
        return kSOk;
      }
    }
    setErrorNo(status::kOk);
    return kSOk;
  });
}

}  // namespace vt
