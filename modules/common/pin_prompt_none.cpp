// Placeholder until the prompts land: no prompt can be shown.
#include "pin_prompt.h"

namespace vtmod {

PinAnswer askPin(const PinQuestion&, vt::SecretText&) noexcept { return PinAnswer::Unavailable; }

}  // namespace vtmod
