// Texts joined by "||" (certificate lists, requests, signature records).
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace vt {

struct JoinedRule {
  std::size_t maxPieces = static_cast<std::size_t>(-1);  // any "||" past this stays inside the last piece
  bool leadingSplits = true;    // a "||" at the very start splits off an empty first piece
  bool splitsAfterSplit = true; // a "||" right after a split splits off an empty piece
};

// The pieces between the separators, in order; a text without "||" (or
// the empty text) is one piece. With the default rule every "||" splits:
// "a||||b" is "a", "", "b" and "a||" is "a", "".
template <class Char>
std::vector<std::basic_string_view<Char>> splitJoined(std::basic_string_view<Char> text, const JoinedRule& rule = {}) {
  constexpr Char bars[] = {Char('|'), Char('|')};
  const std::basic_string_view<Char> separator(bars, 2);
  std::vector<std::basic_string_view<Char>> pieces;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t sep = text.find(separator, pos);
    const bool split = sep != std::basic_string_view<Char>::npos && pieces.size() + 1 < rule.maxPieces &&
                       (sep != 0 || rule.leadingSplits) &&
                       (sep != pos || pieces.empty() || rule.splitsAfterSplit);
    if (!split) {
      pieces.push_back(text.substr(pos));
      return pieces;
    }
    pieces.push_back(text.substr(pos, sep - pos));
    pos = sep + 2;
  }
}

inline std::vector<std::string_view> splitJoined(std::string_view text, const JoinedRule& rule = {}) {
  return splitJoined<char>(text, rule);
}
inline std::vector<std::u16string_view> splitJoined(std::u16string_view text, const JoinedRule& rule = {}) {
  return splitJoined<char16_t>(text, rule);
}

}  // namespace vt
