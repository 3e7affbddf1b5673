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

// `visit(type)` returns false to end the walk. Each visit finds its key type
// as a lookup by code would, the first subkey carrying the code, and reads
// its values afresh; one enumeration serves the whole walk, so its registry
// work grows linearly with the number of types. A subkey removed during the
// walk is looked up again by code; one added during it is seen by the next
// call.
template <class Visit>
void reverseTypeWalk(const Env& env, Visit visit) {
  const KeyTypeIndex index = KeyTypeRegistry(env.registry).indexTypes();
  const std::vector<std::u16string>& codes = index.codes();
  for (std::size_t i = codes.size(); i-- > 0;)
    if (!visit(KeyTypeRef(codes[i], index.firstSubkeyFor(codes[i])))) break;
}

// A type whose code has the digit one as its second character, as 01 or 21:
// a walk that finds a key of such a type withdraws its whole answer.
inline bool isTypeOneCode(std::u16string_view typeCode) { return typeCode.size() >= 2 && typeCode[1] == u'1'; }
inline bool isTypeOneCode(const KeyTypeRef& type) { return isTypeOneCode(type.code); }

}  // namespace vt
