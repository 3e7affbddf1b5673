#include "core/public_suffix.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vt {

namespace {

const char* const kRules[] = {
#include "public_suffix_rules.inc"
};

bool hasRule(const std::string& rule) {
  return std::binary_search(std::begin(kRules), std::end(kRules), rule.c_str(),
                            [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// How many labels of `labels` (the host's, left to right) the prevailing
// rule covers.
std::size_t suffixLabels(const std::vector<std::string_view>& labels) {
  const std::size_t n = labels.size();
  std::size_t longest = 1;  // the implicit "*"
  std::string suffix;       // the last k labels
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string shorter = suffix;
    suffix = k == 1 ? std::string(labels[n - 1]) : std::string(labels[n - k]) + "." + suffix;
    if (hasRule("!" + suffix)) return k - 1;  // an exception prevails over every other rule
    if (hasRule(suffix) || (k >= 2 && hasRule("*." + shorter))) longest = k;
  }
  return longest;
}

}  // namespace

bool isPublicSuffix(std::string_view host) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return suffixLabels(labels) >= labels.size();
}

bool wildcardReachesRegistrations(std::string_view host) {
  // "x-x" stands for any label: no exception rule names it.
  return isPublicSuffix(host) || isPublicSuffix("x-x." + std::string(host));
}

}  // namespace vt
