#include "device/card_init.h"

#include <string>

#include "core/module_call.h"
#include "vartok/key_module.h"
#include "platform/codepage.h"
#include "platform/secret.h"

namespace vt {

StatusCode initOneCard(const Env& env, std::u16string_view typeCode, std::u16string_view mediaId,
                       const SecretWide& pin) {
  return withExport<VtInitCardFn>(env, typeCode, ModuleFile::Hard, "InitCard", [&](VtInitCardFn initCard) {
    const std::string id = toThreadAnsi(mediaId);
    const SecretText pin8 = toThreadAnsiSecret(pin.view());
    return initCard(id.c_str(), pin8.c_str(), pin8.c_str());
  });
}

}  // namespace vt
