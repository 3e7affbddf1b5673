#include "enrol/pub_key_info.h"
#include "codec/split.h"

namespace vt {

bool GetSelfDefPubKeyInfo(ModuleLoader& loader, std::u16string_view text, std::vector<uint8_t>& info) {
  info.clear();
  std::vector<uint8_t> built;
  built.reserve(kPubKeyInfoLimit);
  bool first = true;
  // A "||" at the very start gives an empty first request, which fails
  // like every empty request (see DecodeRequestText).
  for (std::u16string_view request : splitJoined(text, {.maxPieces = 3, .leadingSplits = true, .splitsAfterSplit = false})) {
    if (!first) {
      if (kPubKeyInfoLimit - built.size() < 2) return false;
      built.push_back('|');
      built.push_back('|');
    }
    first = false;
    if (request.empty()) return false;
    if (!BuildPubKeyItem(loader, request, built, kPubKeyInfoLimit - built.size())) return false;
  }
  info = std::move(built);
  return true;
}

}  // namespace vt
