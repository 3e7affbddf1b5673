// Initialising one key by its media ID, or every key of a key type, with a
// PIN. These members write no log records of their own, and the PIN lives
// only for the call: every copy of it is wiped before it is freed.
#include <string>

#include "core/control.h"
#include "core/error_no.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "core/module_exports.h"
#include "device/media_id.h"
#include "platform/codepage.h"
#include "platform/secret.h"

namespace vt {

namespace {

// _initCard: "InitCard" with the media ID, the PIN and the PIN again. No log
// record; errorNo untouched.
StatusCode initOneCard(const Env& env, std::u16string_view typeCode, std::u16string_view mediaId,
                       const SecretWide& pin) {
  return withExport<VtInitCardFn>(env, typeCode, ModuleFile::Hard, "InitCard", [&](VtInitCardFn initCard) {
    const std::string id = toThreadAnsi(mediaId);
    const SecretText pin8 = toThreadAnsiSecret(pin.view());
    return initCard(id.c_str(), pin8.c_str(), pin8.c_str());
  });
}

}  // namespace

HResult Control::initCardWithMediaID(BstrIn bstrPin, BstrIn bstrShellNum, BstrIn bstrType) noexcept {
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    const SecretWide pin = bstrSecret(bstrPin);
    const std::u16string mediaId = bstrToNul(bstrShellNum);
    setErrorNo(initOneCard(env_, type, mediaId, pin));
    return kSOk;
  });
}

HResult Control::initCard(BstrIn bstrPin, BstrIn bstrType) noexcept {
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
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
