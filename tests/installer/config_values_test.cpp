// The package's configuration properties: what reaches the registry, what is
// refused, and the command-line quoting of the one path passed to reg.exe.
#include "codec/command_line.h"
#include "config_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vt::msi::checkConsent;
using vt::msi::checkRegFilePath;
using vt::commandLineArgument;
using vt::msi::multiString;
using vt::msi::splitOrigins;

std::string show(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
  return out;
}

// The semicolon is the only character with a meaning here. Backslashes, quotes and non-ASCII
// letters must come out unchanged, since an entry goes to the registry as it stands.
TEST(AllowedOrigins, EveryEntryIsWrittenAsGiven) {
  struct Case {
    std::u16string value;
    std::vector<std::u16string> entries;
  };
  const Case cases[] = {
      {u"https://bank.example", {u"https://bank.example"}},
      {u"https://bank.example;https://*.bank.example", {u"https://bank.example", u"https://*.bank.example"}},
      // The value reg.exe turned into `https://bank.example" /f`.
      {u"https://bank.example\\", {u"https://bank.example\\"}},
      {u"https://a.example\\;https://b.example", {u"https://a.example\\", u"https://b.example"}},
      // Quotes are data, never arguments.
      {u"https://bank.example\" /t REG_SZ /d \"x", {u"https://bank.example\" /t REG_SZ /d \"x"}},
      {u"\"https://bank.example\"", {u"\"https://bank.example\""}},
      {u"https://b\u00e4nk.example", {u"https://b\u00e4nk.example"}},
      {u"http://127.0.0.1:8080", {u"http://127.0.0.1:8080"}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> got;
    const auto error = splitOrigins(c.value, got);
    EXPECT_FALSE(error) << show(c.value) << ": " << error.value_or("");
    EXPECT_EQ(got, c.entries) << show(c.value);
  }
}

// Entries count from 1 and empty ones count too, so a closing semicolon makes one more, empty
// entry.
TEST(AllowedOrigins, EntriesThatCannotBeWrittenAsGivenAreRefusedByNumber) {
  struct Case {
    std::u16string value;
    std::string message;  // a part of the message
  };
  // A no-break space at the end counts as a space, but a tab is reported as a control character
  // even there. The last value is 80001 UTF-16 units, or 160002 bytes, well over the 64 KiB limit.
  const Case cases[] = {
      {u"https://a.example;;https://b.example", "entry 2 is empty"},
      {u";https://a.example", "entry 1 is empty"},
      {u"https://a.example;", "entry 2 is empty"},
      {u";", "entry 1 is empty"},
      {u"https://a.example ", "entry 1 starts or ends with a space"},
      {u"https://a.example; https://b.example", "entry 2 starts or ends with a space"},
      {u"https://a.example;https://b.example\t", "entry 2 holds a control character"},
      {u"https://a.example\r\nhttps://b.example", "entry 1 holds a control character"},
      {u"https://a.example\u00a0", "entry 1 starts or ends with a space"},
      {std::u16string(40000, u'a') + u";" + std::u16string(40000, u'b'), "64 KiB"},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so the last check proves that a refusal empties the list and leaves no
    // earlier entries for a caller to write.
    std::vector<std::u16string> got{u"left over"};
    const auto error = splitOrigins(c.value, got);
    ASSERT_TRUE(error) << show(c.value.substr(0, 80));
    EXPECT_NE(error->find(c.message), std::string::npos) << show(c.value.substr(0, 80)) << ": " << *error;
    EXPECT_TRUE(got.empty()) << show(c.value.substr(0, 80));
  }
}

TEST(AllowedOrigins, MultiStringEndsEachEntryAndTheList) {
  // The six units are a, NUL, b, c, NUL and the NUL that ends the list. The length is passed
  // because the literal alone would be read only up to its first NUL.
  EXPECT_EQ(multiString({u"a", u"bc"}), std::u16string(u"a\0bc\0\0", 6));
}

// The check returns an error or nothing, so the negation means accepted. The match is exact: no
// blanks are trimmed and no letter case is folded.
TEST(Consent, OnlyAskOrDeny) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"ask", true}, {u"deny", true}, {u"Ask", false}, {u"ask ", false}, {u"allow", false}, {u"", false},
      {u"ask\" /f", false}};
  for (const auto& [value, ok] : cases) EXPECT_EQ(!checkConsent(value), ok) << show(value);
}

// A path that ends in a backslash is accepted, so the quoting tested further down has to cope with
// one.
TEST(KeyTypeFile, PathsWithQuotesOrControlsAreRefused) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"C:\\conf\\types.reg", true}, {u"\\\\server\\share\\a b.reg", true}, {u"C:\\dir\\", true},
      {u"C:\\a.reg\" /reg:64", false}, {u"", false}, {u"C:\\a\nb.reg", false}};
  for (const auto& [value, ok] : cases) EXPECT_EQ(!checkRegFilePath(value), ok) << show(value);
}

// What CommandLineToArgvW and the C runtime make of one argument.
std::vector<std::u16string> argvOf(std::u16string_view line) {
  std::vector<std::u16string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i == line.size()) break;
    std::u16string arg;
    // Inside quotes, blanks belong to the argument. The state is kept per argument and changes
    // only at a quote that is not escaped.
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      // Backslashes are counted first, because their meaning depends on whether a quote follows
      // the run.
      std::size_t n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      if (i < line.size() && line[i] == u'"') {
        // Before a quote, each pair of backslashes stands for one, and an odd one left over
        // escapes the quote. Three backslashes and a quote give one backslash and a literal quote;
        // two give one backslash, and the quote then opens or closes quoting.
        arg.append(n / 2, u'\\');
        if (n % 2) {
          arg.push_back(u'"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(n, u'\\');
        // The test is repeated because the run of backslashes may have ended at the end of the
        // line or at a blank that closes the argument. Such a blank must be left for the outer
        // loop.
        if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) arg.push_back(line[i++]);
      }
    }
    // Added even when empty, so a pair of quotes with nothing between them counts as an argument.
    out.push_back(arg);
  }
  return out;
}

TEST(CommandLine, OneArgumentReadsBackAsItself) {
  // Values ending in backslashes matter most: inside quotes, an undoubled last backslash would
  // escape the closing quote. The value with /f would turn into a switch of its own if its quotes
  // were not escaped.
  const std::u16string cases[] = {u"C:\\conf\\types.reg", u"C:\\dir with blanks\\", u"C:\\dir\\\\",
                                  u"a\"b", u"a\\\"b", u"\" /f \"", u"", u"\\\\server\\share\\x.reg", u"tail\\\\\\"};
  for (const auto& c : cases) {
    const auto line = u"reg.exe import " + commandLineArgument(c);
    const auto argv = argvOf(line);
    // Two words come before the value, so any other count than 3 means it was split, dropped or
    // joined to its neighbour.
    ASSERT_EQ(argv.size(), 3u) << show(c) << " -> " << show(line);
    EXPECT_EQ(argv[2], c) << show(c) << " -> " << show(line);
  }
}

}  // namespace

namespace {

using vt::msi::BrowserMode;
using vt::msi::BrowserPolicies;
using vt::msi::forcelistSlot;
using vt::msi::parseBrowserPolicies;

constexpr char16_t kId[] = u"gfmfdpmcfejahlldfjeipbdnncoknnae";

std::u16string packed(std::initializer_list<std::u16string> fields) {
  std::u16string out;
  // The first field is known by its address, not only by the output being empty. With an empty
  // first field, the second must still get its tab, or all later fields would move up by one.
  for (const auto& f : fields) out += (out.empty() && &f == fields.begin() ? u"" : u"\t") + f;
  return out;
}

TEST(BrowserPolicies, ModesIdsAndUrls) {
  const std::u16string store = u"https://clients2.google.com/service/update2/crx";
  BrowserPolicies p;
  // The order is fixed: modes for Chrome, Chromium, Edge and Firefox, then the extension ID, the
  // update URL and the XPI URL. Firefox knows only force, so its result is a yes or no.
  ASSERT_FALSE(parseBrowserPolicies(packed({u"force", u"", u"preinstall", u"force", kId, store,
                                            u"file:///C:/vartok/vartok.xpi"}), p));
  EXPECT_EQ(p.chrome, BrowserMode::Force);
  EXPECT_EQ(p.chromium, BrowserMode::None);
  EXPECT_EQ(p.edge, BrowserMode::Preinstall);
  EXPECT_TRUE(p.firefox);
  EXPECT_EQ(p.extensionId, kId);
  EXPECT_EQ(p.updateUrl, store);
  EXPECT_EQ(p.xpiUrl, u"file:///C:/vartok/vartok.xpi");
}

TEST(BrowserPolicies, RefusedWithTheProperty) {
  const std::u16string url = u"https://updates.bank.example/vartok.xml";
  struct Case {
    std::u16string packed;
    std::string message;
  };
  // The message has to name the property at fault. Modes match exactly, so a capital or a closing
  // blank is refused. The second ID is one letter short, 31 instead of 32. Forcing Firefox without
  // an XPI URL is refused, and the last value lacks its seventh field.
  const Case cases[] = {
      {packed({u"Force", u"", u"", u"", kId, url, u""}), "CHROMEEXTENSION must be force or preinstall"},
      {packed({u"", u"yes", u"", u"", kId, url, u""}), "CHROMIUMEXTENSION must be force or preinstall"},
      {packed({u"", u"", u"force ", u"", kId, url, u""}), "EDGEEXTENSION must be force or preinstall"},
      {packed({u"", u"", u"", u"preinstall", kId, url, u""}), "FIREFOXEXTENSION must be force"},
      {packed({u"force", u"", u"", u"", u"GFMFDPMCFEJAHLLDFJEIPBDNNCOKNNAE", url, u""}), "EXTENSIONID"},
      {packed({u"force", u"", u"", u"", u"gfmfdpmcfejahlldfjeipbdnncoknna", url, u""}), "EXTENSIONID"},
      {packed({u"force", u"", u"", u"", kId, u"ftp://x.example/u", u""}), "EXTENSIONUPDATEURL"},
      {packed({u"force", u"", u"", u"", kId, u"https://x.example/a b", u""}), "EXTENSIONUPDATEURL"},
      {packed({u"force", u"", u"", u"", kId, u"https://x.example/\"", u""}), "EXTENSIONUPDATEURL"},
      {packed({u"", u"", u"", u"force", kId, url, u""}), "FIREFOXXPIURL"},
      {packed({u"force", u"", u"", u"", kId, url}), "6 fields"},
  };
  for (const auto& c : cases) {
    BrowserPolicies p;
    const auto error = parseBrowserPolicies(c.packed, p);
    ASSERT_TRUE(error) << show(c.packed);
    EXPECT_NE(error->find(c.message), std::string::npos) << show(c.packed) << ": " << *error;
  }
  // Nothing asked for: nothing to check, even with no ID.
  BrowserPolicies p;
  EXPECT_FALSE(parseBrowserPolicies(packed({u"", u"", u"", u"", u"", u"", u""}), p));
}

TEST(BrowserPolicies, ForcelistKeepsOtherExtensionsEntries) {
  using Values = std::vector<std::pair<std::u16string, std::u16string>>;
  // Our ID with an older update URL: the entry is known by the ID before the semicolon, whatever
  // URL follows.
  const std::u16string mine = std::u16string(kId) + u";https://old.example/u";
  struct Case {
    Values values;
    std::u16string slot;
  };
  // An entry of ours keeps its slot, so it is replaced and not doubled. Otherwise the lowest free
  // number is taken: with 1 and 3 in use, the answer is 2, not 4.
  const Case cases[] = {
      {{}, u"1"},
      {{{u"1", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;https://x"}}, u"2"},
      {{{u"1", u"a;x"}, {u"3", u"b;y"}}, u"2"},
      {{{u"1", u"a;x"}, {u"2", mine}}, u"2"},
      // Another ID that starts with ours is not ours.
      {{{u"1", std::u16string(kId) + u"x;https://y"}}, u"2"},
  };
  for (const auto& c : cases) EXPECT_EQ(forcelistSlot(c.values, kId), c.slot) << c.values.size();
}

}  // namespace
