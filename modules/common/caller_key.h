// Whom an unlock belongs to: one page's origin, or local code (a local
// script, vartok-cli without --origin), which counts as an origin of its
// own. A PIN cache entry or a token login made for one caller serves no
// other. Pure.
#pragma once
#include <string>
#include <string_view>

namespace vtmod {

struct CallerKey {
  std::string text;  // "local", or "page " and the origin (no origin text can look like "local")
  static CallerKey local() { return {"local"}; }
  static CallerKey page(std::string_view origin) { return {"page " + std::string(origin)}; }
  bool isLocal() const { return text == "local"; }
  bool operator<(const CallerKey& o) const { return text < o.text; }
  bool operator==(const CallerKey& o) const { return text == o.text; }
  bool operator!=(const CallerKey& o) const { return text != o.text; }
};

}  // namespace vtmod
