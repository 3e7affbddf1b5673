// Origins and policy patterns: every rule of the matcher, as tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/origin.h"
#include "core/public_suffix.h"
#include "core/origin_policy.h"
#include "core/punycode.h"

namespace vt {
namespace {

// What the control makes of a page's address: its serialised origin, or
// nothing that can match.
TEST(Origin, SerialisesWhatCanMatchAndRefusesTheRest) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"https://bank.example/enrol/index.html?step=2#top", "https://bank.example"},
      {"https://bank.example", "https://bank.example"},
      {"HTTPS://Bank.EXAMPLE/", "https://bank.example"},
      {"https://bank.example.:443/", "https://bank.example"},
      {"https://bank.example:8443/x", "https://bank.example:8443"},
      {"https://bank.example:0443/", "https://bank.example"},
      {"http://bank.example:80/", "http://bank.example"},
      {"http://bank.example:443/", "http://bank.example:443"},
      {"https://bank.example:80/", "https://bank.example:80"},
      {"https://bank.example?q", "https://bank.example"},
      {"https://bank.example#f", "https://bank.example"},
      {"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example"},
      {"https://B\xC3\x9C" "CHER.example/", "https://xn--bcher-kva.example"},
      {"https://\xE4\xBE\x8B\xE3\x81\x88\xE3\x80\x82\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
       "https://xn--r8jz45g.xn--zckzah"},
      {"https://xn--bcher-kva.example", "https://xn--bcher-kva.example"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://[::1]/", "http://[::1]"},
      {"http://[0:0:0:0:0:0:0:1]:81/", "http://[::1]:81"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "https://[2001:db8::1:0:0:1]"},
      {"https://[::ffff:192.0.2.1]/", "https://[::ffff:c000:201]"},
      {"https://my_host.example/", "https://my_host.example"},
      // user information hides the real host
      {"https://bank.example@evil.example/", std::nullopt},
      {"https://user:pw@bank.example/", std::nullopt},
      {"https://@bank.example/", std::nullopt},
      {"https://evil.example\\@bank.example/", std::nullopt},
      // opaque origins
      {"file:///C:/pages/enrol.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,<p>x</p>", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"blob:https://bank.example/0d9c7e46-5b1a-4f6c-9a4e-2a1b3c4d5e6f", std::nullopt},
      {"ftp://bank.example/", std::nullopt},
      {"chrome-extension://abcdefghijklmnop/", std::nullopt},
      // malformed
      {"", std::nullopt},
      {"bank.example", std::nullopt},
      {"https:bank.example", std::nullopt},
      {"https:///bank.example", std::nullopt},
      {"https://", std::nullopt},
      {"https://bank.example:/", std::nullopt},
      {"https://bank.example:65536/", std::nullopt},
      {"https://bank.example:8a/", std::nullopt},
      {"https://bank..example/", std::nullopt},
      {"https://.bank.example/", std::nullopt},
      {"https://bank.example../", std::nullopt},
      {"https://bank%2eexample/", std::nullopt},
      {"https://bank example/", std::nullopt},
      {"https://*.bank.example/", std::nullopt},
      {"https://[::1/", std::nullopt},
      {"https://[::1]x/", std::nullopt},
      {"https://[1::2::3]/", std::nullopt},
      {"https://[::1%25eth0]/", std::nullopt},
      // IPv6: eight pieces at most, an embedded IPv4 address only in the last
      // two, of four decimal parts; one zero piece is not shortened
      {"https://[1:2:3:4:5:6:7:8]/", "https://[1:2:3:4:5:6:7:8]"},
      {"https://[::]/", "https://[::]"},
      {"https://[2001:db8:0:1:1:1:1:1]/", "https://[2001:db8:0:1:1:1:1:1]"},
      {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]"},
      {"https://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"https://[1:2:3:4:5:6:7]/", std::nullopt},
      {"https://[1:2:3:4:5:6:7:1.2.3.4]/", std::nullopt},
      {"https://[::1.2.3.4.5]/", std::nullopt},
      {"https://[1:2:3:4:5:6:1.2.3.4.5]/", std::nullopt},
      {"https://[1:2:3:4:5:6:1.2.3.4]/", "https://[1:2:3:4:5:6:102:304]"},
      {"https://[::1.2.3]/", std::nullopt},
      {"https://[::ffff:192.0.02.1]/", std::nullopt},
      // IPv4 only in the dotted-quad form a browser serialises
      {"http://127.1/", std::nullopt},
      {"http://0x7f.0.0.1/", std::nullopt},
      {"http://127.000.000.001/", std::nullopt},
      {"http://256.0.0.1/", std::nullopt},
      {"http://2130706433/", std::nullopt},
      {"https://1.2.3.4.5/", std::nullopt},
      // control characters and bad UTF-8, anywhere in the text
      {"https://bank.example\t/", std::nullopt},
      {"https://bank.example/\n", std::nullopt},
      {"https://bank.example/\x7F", std::nullopt},
      {"https://bank.example/\xC2\x85", std::nullopt},
      {"https://bank.ex\xC3", std::nullopt},
      {"https://bank.ex\xC0\xAE" "ample/", std::nullopt},
      {"https://bank.ex\xED\xA0\x80" "ample/", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = originOf(c.url);
    EXPECT_EQ(got, c.origin) << "url: " << c.url;
  }
  const std::string withNul("https://bank.example\0.evil.example/", 35);
  EXPECT_EQ(originOf(withNul), std::nullopt) << "a NUL inside the text";
}

TEST(Origin, LongerThan255CharactersMatchesNothing) {
  // "https://" + host + ".example": 8 + n + 8 characters.
  auto hostOf = [](std::size_t length) {
    std::string host;
    while (host.size() < length) host += std::string(std::min<std::size_t>(60, length - host.size()), 'a') + ".";
    host.pop_back();
    return host;
  };
  const std::string fits = "https://" + hostOf(255 - 16) + ".example";
  ASSERT_EQ(fits.size(), 255u);
  EXPECT_EQ(originOf(fits + "/path"), fits);
  const std::string over = "https://" + hostOf(256 - 16) + ".example";
  ASSERT_EQ(over.size(), 256u);
  EXPECT_EQ(originOf(over), std::nullopt);
  EXPECT_EQ(originOf("https://" + std::string(64, 'a') + ".example/"), std::nullopt) << "a label over 63";
}

// Policy entries: only origins, https, or http on the loopback host.
TEST(OriginPattern, AcceptsOnlyOriginsAndLoopbackHttp) {
  struct Case {
    const char* entry;
    bool valid;
  };
  const Case cases[] = {
      {"https://bank.example", true},
      {"HTTPS://BANK.example.", true},
      {"https://bank.example:8443", true},
      {"https://*.bank.example", true},
      {"https://*.bank.example:8443", true},
      {"https://b\xC3\xBC" "cher.example", true},
      {"https://192.0.2.7", true},
      {"https://[2001:db8::7]", true},
      {"http://localhost", true},
      {"http://LOCALHOST.:8080", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:3000", true},
      {"http://[::1]", true},
      {"http://[0::1]:8080", true},
      {"https://bank.example/", false},
      {"https://bank.example/enrol", false},
      {"https://bank.example?x=1", false},
      {"https://bank.example#f", false},
      {"*", false},
      {"https://*", false},
      {"https://*.", false},
      {"*.bank.example", false},
      {"bank.example", false},
      {"https://b*.bank.example", false},
      {"https://a.*.bank.example", false},
      {"https://**.bank.example", false},
      {"https://*.192.0.2.7", false},
      {"https://*.[::1]", false},
      {"ftp://bank.example", false},
      {"file:///C:/x", false},
      {"http://bank.example", false},
      {"http://127.0.0.2", false},
      {"http://*.localhost", false},
      {"http://localhost.bank.example", false},
      {"https://user@bank.example", false},
      {"https://bank.example:", false},
      {"https://bank.example:99999", false},
      {" https://bank.example", false},
      {"https://bank.example ", false},
      {"https://bank.example\r", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseOriginPattern(c.entry).has_value(), c.valid) << "entry: \"" << c.entry << "\"";
}

// The matcher: patterns against page addresses.
TEST(OriginPattern, MatchesExactlyOnTheSerialisedOrigin) {
  struct Case {
    const char* pattern;
    const char* url;
    bool matches;
  };
  const Case cases[] = {
      {"https://bank.example", "https://bank.example/enrol.html", true},
      {"https://bank.example", "https://BANK.Example./x", true},
      {"https://bank.example", "https://bank.example:443/", true},
      {"https://bank.example:443", "https://bank.example/", true},
      {"https://bank.example", "https://bank.example:8443/", false},
      {"https://bank.example:8443", "https://bank.example/", false},
      {"https://bank.example:8443", "https://bank.example:8443/a", true},
      {"https://bank.example", "http://bank.example/", false},
      {"https://bank.example", "https://www.bank.example/", false},
      {"https://bank.example", "https://bank.example.evil.example/", false},
      {"https://bank.example", "https://evilbank.example/", false},
      {"https://bank.example", "https://bank.example@evil.example/", false},
      {"https://bank.example", "https://evil.example@bank.example/", false},
      {"https://bank.example", "blob:https://bank.example/1234", false},
      {"https://*.bank.example", "https://www.bank.example/", true},
      {"https://*.bank.example", "https://a.b.bank.example/", true},
      {"https://*.bank.example", "https://bank.example/", false},
      {"https://*.bank.example", "https://evilbank.example/", false},
      {"https://*.bank.example", "https://www.bank.example:8443/", false},
      {"https://*.bank.example", "https://www.bank.example.evil.example/", false},
      {"https://b\xC3\xBC" "cher.example", "https://xn--bcher-kva.example/", true},
      {"https://xn--bcher-kva.example", "https://B\xC3\x9C" "cher.example/", true},
      {"https://bucher.example", "https://b\xC3\xBC" "cher.example/", false},
      {"https://\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0.example", "https://\xD0\x81\xD0\x9B\xD0\x9A\xD0\x90.example/", true},
      {"http://localhost", "http://localhost/", true},
      {"http://localhost", "http://localhost:8080/", false},
      {"http://localhost:8080", "http://localhost:8080/x", true},
      {"http://127.0.0.1", "http://127.0.0.1/", true},
      {"http://[::1]", "http://[0:0::1]/", true},
      {"http://localhost", "https://localhost/", false},
      {"http://127.0.0.1", "http://127.1/", false},
  };
  for (const Case& c : cases) {
    const auto pattern = parseOriginPattern(c.pattern);
    ASSERT_TRUE(pattern) << "pattern: " << c.pattern;
    const auto origin = parseOrigin(c.url);
    const bool got = origin && patternMatches(*pattern, *origin);
    EXPECT_EQ(got, c.matches) << "pattern: " << c.pattern << ", url: " << c.url;
  }
}

// The samples of RFC 3492, section 7.1, and two well-known labels.
TEST(Punycode, EncodesTheRfcSamples) {
  struct Case {
    const char* name;
    std::u32string label;
    const char* encoded;
  };
  const Case cases[] = {
      {"bücher", U"b\u00FCcher", "bcher-kva"},
      {"münchen", U"m\u00FCnchen", "mnchen-3ya"},
      {"(B) Chinese", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {"(L) 3<nen>B<gumi><kinpachi><sensei>", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
      {"(O) <sono><supiido><de>", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
      {"ASCII only", U"abc", "abc-"},
  };
  for (const Case& c : cases) EXPECT_EQ(punycodeEncode(c.label), std::optional<std::string>(c.encoded)) << c.name;
  EXPECT_EQ(punycodeEncode(std::u32string(1, char32_t(0x110000))), std::nullopt);
}

}  // namespace
// A wildcard over a name under which anyone may register (the Public Suffix
// List's rules, private ones too) would allow every such registration.
TEST(OriginPattern, AWildcardOverAPublicSuffixIsABadEntry) {
  struct Case {
    const char* entry;
    bool valid;
  };
  const Case cases[] = {
      {"https://*.com", false},
      {"https://*.COM.", false},
      {"https://*.co.uk", false},
      {"https://*.github.io", false},  // a private rule
      {"https://*.xn--p1ai", false},   // .рф
      {"https://*.\xd1\x80\xd1\x84", false},
      {"https://*.foo.ck", false},      // under the wildcard rule *.ck
      {"https://*.www.ck", true},       // its exception
      {"https://*.kawasaki.jp", false}, // registrable itself, but *.kawasaki.jp is a rule
      {"https://*.city.kawasaki.jp", true},
      {"https://*.example", false},     // a name the list does not know is one too
      {"https://*.localhost", false},
      {"https://*.bank.example", true},
      {"https://*.bank.com", true},
      {"https://*.bank.co.uk", true},
      {"https://*.me.github.io", true},
      {"https://*.xn--80aswg.xn--p1ai", true},
      {"https://com", true},  // exactly one origin, no wildcard
      {"https://co.uk:8443", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseOriginPattern(c.entry).has_value(), c.valid) << "entry: \"" << c.entry << "\"";
}

TEST(PublicSuffix, FollowsTheListsRules) {
  struct Case {
    const char* host;
    bool suffix;
  };
  const Case cases[] = {
      {"com", true},        {"uk", true},         {"co.uk", true},      {"bank.co.uk", false},
      {"ck", true},         {"foo.ck", true},     {"www.ck", false},    {"a.foo.ck", false},
      {"github.io", true},  {"me.github.io", false}, {"example", true}, {"bank.example", false},
      {"xn--p1ai", true},   {"kawasaki.jp", false}, {"city.kawasaki.jp", false}, {"a.kawasaki.jp", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isPublicSuffix(c.host), c.suffix) << c.host;
}

}  // namespace vt
