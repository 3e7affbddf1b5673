// International host names, mapped as the browsers map them or refused:
// the table (host_names.json) holds the browsers' own answers, which
// tests/browser/host_names_test.py checks against Chromium and Firefox ESR,
// and ours, which must be theirs or a refusal, never a different name.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/origin.h"

namespace vt {
namespace {

const char kTable[] =
#include "host_names_json.inc"
    ;

std::optional<std::string> ours(const std::string& input) {
  const auto origin = parseOrigin("https://" + input + "/");
  if (!origin) return std::nullopt;
  return origin->host;
}

std::string shown(const nlohmann::json& v) { return v.is_null() ? "null" : v.get<std::string>(); }

TEST(HostNames, MapAsTheBrowsersDoOrNotAtAll) {
  const auto table = nlohmann::json::parse(kTable);
  ASSERT_GT(table["cases"].size(), 60u);
  for (const auto& c : table["cases"]) {
    const std::string input = c["input"].get<std::string>();
    const nlohmann::json want = c["ours"];
    const auto got = ours(input);
    const nlohmann::json gotJson = got ? nlohmann::json(*got) : nlohmann::json();
    EXPECT_EQ(gotJson, want) << "input " << nlohmann::json(input).dump() << ": ours " << shown(gotJson)
                             << ", the table says " << shown(want);
    if (!want.is_null()) {
      EXPECT_EQ(want, c["chromium"]) << "the table maps " << nlohmann::json(input).dump() << " unlike Chromium";
      EXPECT_EQ(want, c["firefox"]) << "the table maps " << nlohmann::json(input).dump() << " unlike Firefox";
    }
  }
}

// Policy entries follow the same mapping: one that cannot be mapped exactly
// is a bad entry, and an entry in one spelling matches the page in another.
TEST(HostNames, PolicyEntriesMapTheSameWay) {
  struct Case {
    const char* entry;
    const char* page;
    bool valid;
    bool matches;
  };
  const Case cases[] = {
      {"https://\xef\xbd\x82\xef\xbd\x81\xef\xbd\x8e\xef\xbd\x8b.example", "https://bank.example/", true, true},
      {"https://ba\xc2\xadnk.example", "https://bank.example/", true, true},  // a soft hyphen is ignored
      {"https://b\xc3\xbc" "cher.example", "https://xn--bcher-kva.example/", true, true},
      {"https://fa\xc3\x9f.de", "https://fass.de/", true, false},  // nontransitional: not fass.de
      {"https://xn--zz.example", "https://xn--zz.example/", false, false},
      {"https://xn--a.example", "https://xn--a.example/", false, false},
      {"https://ex\xe2\x80\x8d" "ample.com", "https://example.com/", false, false},
  };
  for (const Case& c : cases) {
    const auto pattern = parseOriginPattern(c.entry);
    EXPECT_EQ(pattern.has_value(), c.valid) << c.entry;
    const auto page = parseOrigin(c.page);
    EXPECT_EQ(pattern && page && patternMatches(*pattern, *page), c.matches) << c.entry << " for " << c.page;
  }
}

}  // namespace
}  // namespace vt
