// Splitting texts joined by "||": every separator, or up to three pieces
// with the control's rules for a separator at the start.
#include <gtest/gtest.h>

#include "codec/split.h"

namespace vt {
namespace {

using Pieces = std::vector<std::string_view>;

constexpr JoinedRule kEvery{};
constexpr JoinedRule kThreeLeading{.maxPieces = 3, .leadingSplits = true, .splitsAfterSplit = false};
constexpr JoinedRule kThreeWhole{.maxPieces = 3, .leadingSplits = false, .splitsAfterSplit = false};

TEST(SplitJoined, PiecesByRule) {
  const struct {
    const char* rule;
    JoinedRule r;
    std::string_view text;
    Pieces pieces;
  } cases[] = {
      {"every", kEvery, "", {""}},
      {"every", kEvery, "a", {"a"}},
      {"every", kEvery, "a||b||c||d", {"a", "b", "c", "d"}},
      {"every", kEvery, "||a", {"", "a"}},
      {"every", kEvery, "a||", {"a", ""}},
      {"every", kEvery, "a||||b", {"a", "", "b"}},
      {"every", kEvery, "a|||b", {"a", "|b"}},
      {"every", kEvery, "a|b", {"a|b"}},
      {"three, leading", kThreeLeading, "a||b||c||d", {"a", "b", "c||d"}},
      {"three, leading", kThreeLeading, "||a", {"", "a"}},
      {"three, leading", kThreeLeading, "a||||b", {"a", "||b"}},
      {"three, leading", kThreeLeading, "a||b||", {"a", "b", ""}},
      {"three, whole", kThreeWhole, "||a||b", {"||a||b"}},
      {"three, whole", kThreeWhole, "a||b", {"a", "b"}},
      {"three, whole", kThreeWhole, "a||||b||c", {"a", "||b||c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitJoined(c.text, c.r), c.pieces) << c.rule << ": \"" << c.text << '"';
}

TEST(SplitJoined, Utf16TextSplitsAlike) {
  const std::vector<std::u16string_view> expected{u"\x4E2D", u"b", u"c||d"};
  EXPECT_EQ(splitJoined(std::u16string_view(u"\x4E2D||b||c||d"), kThreeLeading), expected);
}

}  // namespace
}  // namespace vt
