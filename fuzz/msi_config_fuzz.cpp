// The Windows package's configuration properties (an administrator's
// ALLOWEDORIGINS, CONSENT, key-type file paths and browser-policy values, as
// msiexec or a transform hands them over). What must hold: an origin list
// read is a list of non-empty entries without ';', control characters or
// blanks at their ends, within what the control reads, and its REG_MULTI_SZ
// ends in two NULs; the browser values read are the ones the rules allow; a
// command-line argument reads back, as the C runtime splits it, to itself.
// The input: UTF-16LE text; its first byte picks the property.
#include <cstdint>
#include <string>
#include <vector>

#include "codec/command_line.h"
#include "config_values.h"
#include "fuzz_check.h"

using vt::fuzz::check;

namespace {

// One argument as CommandLineToArgvW and the C runtime read it: 2n
// backslashes before a quote are n and the quote is a delimiter, 2n+1 are n
// and a literal quote; other backslashes are literal.
std::u16string readBack(const std::u16string& cmd, bool& whole) {
  std::u16string out;
  whole = false;
  if (cmd.empty() || cmd.front() != u'"') return out;
  std::size_t i = 1, backslashes = 0;
  for (; i < cmd.size(); ++i) {
    const char16_t c = cmd[i];
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      out.append(backslashes / 2, u'\\');
      if (backslashes % 2 == 0) {
        whole = i + 1 == cmd.size();  // the closing quote ends the text
        return out;
      }
      out.push_back(u'"');
    } else {
      out.append(backslashes, u'\\');
      out.push_back(c);
    }
    backslashes = 0;
  }
  return out;
}

bool modeAllowed(vt::msi::BrowserMode m) {
  return m == vt::msi::BrowserMode::None || m == vt::msi::BrowserMode::Force || m == vt::msi::BrowserMode::Preinstall;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t which = data[0] % 5;
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

  switch (which) {
    case 0: {
      std::vector<std::u16string> entries = {u"left over"};
      if (vt::msi::splitOrigins(text, entries)) {
        check(entries.empty(), "a refused list leaves no entries");
        break;
      }
      check(!entries.empty(), "an accepted list has an entry");
      std::u16string joined;
      for (const std::u16string& e : entries) {
        check(!e.empty(), "no entry is empty");
        for (char16_t c : e) check(c != u';' && c >= 0x20 && c != 0x7F, "no ';' or control character in an entry");
        check(e.front() > 0x20 && e.back() > 0x20, "no blank at an entry's ends");
        if (!joined.empty()) joined += u';';
        joined += e;
      }
      check(joined == text, "the entries are the value as given");
      const std::u16string multi = vt::msi::multiString(entries);
      check(multi.size() * sizeof(char16_t) <= 64u * 1024, "within what the control reads");
      check(multi.size() >= 2 && multi[multi.size() - 1] == 0 && multi[multi.size() - 2] == 0, "ends in two NULs");
      break;
    }
    case 1:
      if (!vt::msi::checkConsent(text)) check(text == u"ask" || text == u"deny", "only ask or deny");
      break;
    case 2:
      if (!vt::msi::checkRegFilePath(text)) {
        check(!text.empty(), "a path is not empty");
        for (char16_t c : text) check(c != u'"' && c >= 0x20, "no quote or control character in a path");
      }
      break;
    case 3: {
      bool whole = false;
      const std::u16string back = readBack(vt::commandLineArgument(text), whole);
      check(whole && back == text, "an argument reads back to itself");
      break;
    }
    default: {
      vt::msi::BrowserPolicies p;
      if (vt::msi::parseBrowserPolicies(text, p)) break;
      check(modeAllowed(p.chrome) && modeAllowed(p.chromium) && modeAllowed(p.edge), "a known mode");
      for (const std::u16string* v : {&p.extensionId, &p.updateUrl, &p.xpiUrl})
        for (char16_t c : *v) check(c != u'\t', "no field holds a tab");
      if (p.chrome != vt::msi::BrowserMode::None || p.chromium != vt::msi::BrowserMode::None ||
          p.edge != vt::msi::BrowserMode::None) {
        check(p.extensionId.size() == 32, "a Chromium ID has 32 letters");
        for (char16_t c : p.updateUrl) check(c > 0x20 && c != u'"', "no blank or quote in the update URL");
      }
      if (p.firefox) check(!p.xpiUrl.empty(), "a forced Firefox extension has its .xpi");
      break;
    }
  }
  return 0;
}
