// The reverse type walk of the members that act on every configured key
// type: count the types, list them into an array of that many records, and
// visit the records from the last listed to the first.
#pragma once
#include <string_view>
#include <vector>

#include "core/env.h"
#include "core/key_type_config.h"
#include "core/key_type_registry.h"

namespace vt {

// `visit(typeCode)` returns false to end the walk. Each visit looks its key
// type up again by code; of a listed record only the code is used.
template <class Visit>
void reverseTypeWalk(const Env& env, Visit visit) {
  KeyTypeRegistry registry(env.registry);
  const uint32_t count = registry.countTypes();
  if (count == 0) return;
  // Records the listing does not reach (the registry changed in between)
  // stay empty and are visited with an empty code.
  std::vector<KeyTypeConfig> types(count);
  registry.listTypes(types.data(), count);
  for (uint32_t i = count; i-- > 0;)
    if (!visit(std::u16string_view(types[i].typeCode))) break;
}

// A type whose code has the digit one as its second character, as 01 or 21:
// a walk that finds a key of such a type withdraws its whole answer.
inline bool isTypeOneCode(std::u16string_view typeCode) { return typeCode.size() >= 2 && typeCode[1] == u'1'; }

}  // namespace vt
