// Lists of up to three texts joined by "||" (PKCS#7 texts, requests).
#pragma once
#include <string_view>
#include <vector>

namespace vt {

// Splits at the first "||" and at the first "||" of what follows it: at most
// three pieces, any further "||" staying inside the third. A second "||" at
// the very start of the rest does not split. `leadingSplits`: whether a
// "||" at the very start splits off an empty first piece (otherwise the
// whole text is one piece).
template <class Char>
std::vector<std::basic_string_view<Char>> splitPieces(std::basic_string_view<Char> text, bool leadingSplits) {
  constexpr Char bars[] = {Char('|'), Char('|')};
  const std::basic_string_view<Char> separator(bars, 2);
  std::vector<std::basic_string_view<Char>> pieces;
  const std::size_t p1 = text.find(separator);
  if (p1 == std::basic_string_view<Char>::npos || (p1 == 0 && !leadingSplits)) {
    pieces.push_back(text);
    return pieces;
  }
  pieces.push_back(text.substr(0, p1));
  const std::basic_string_view<Char> rest = text.substr(p1 + 2);
  const std::size_t p2 = rest.find(separator);
  if (p2 == std::basic_string_view<Char>::npos || p2 == 0) {
    pieces.push_back(rest);
    return pieces;
  }
  pieces.push_back(rest.substr(0, p2));
  pieces.push_back(rest.substr(p2 + 2));
  return pieces;
}

}  // namespace vt
