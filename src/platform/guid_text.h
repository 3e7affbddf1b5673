// A GUID in registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#pragma once
#include <string>

#include "platform/error_info.h"

namespace vt {

std::u16string guidToText(const Guid& guid);

}  // namespace vt
