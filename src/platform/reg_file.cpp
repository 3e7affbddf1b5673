// The 'Windows Registry Editor Version 5.00' text format, so that one
// configuration file serves Windows (regedit imports it) and Linux.
#include <cstring>
#include <fstream>
#include <sstream>
#include <optional>
#include <vector>

#include "codec/hex.h"
#include "codec/utf8.h"
#include "platform/memory_registry.h"

namespace vt {

namespace {
// UTF-16LE with its byte-order mark, or UTF-8 with or without one; nullopt
// for UTF-8 that is malformed.
std::optional<std::u16string> decodeFile(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string s((bytes.size() - 2) / 2, u'\0');
    std::memcpy(s.data(), bytes.data() + 2, s.size() * 2);
    return s;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return utf8ToUtf16(std::string_view(bytes).substr(3));
  return utf8ToUtf16(bytes);
}

// Logical lines: CR LF or LF ends, a trailing backslash continues the line.
std::vector<std::pair<int, std::u16string>> logicalLines(const std::u16string& text) {
  std::vector<std::pair<int, std::u16string>> lines;
  std::u16string current;
  int lineNo = 0, startLine = 1;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(u'\n', pos);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    ++lineNo;
    if (current.empty()) startLine = lineNo;
    // A trailing backslash continues the line (regedit folds hex lists so).
    std::size_t last = line.find_last_not_of(u" \t");
    if (last != std::u16string::npos && line[last] == u'\\') {
      std::size_t first = current.empty() ? 0 : line.find_first_not_of(u" \t");
      current += line.substr(first, last - first);
    } else {
      if (!current.empty()) {
        std::size_t first = line.find_first_not_of(u" \t");
        current += first == std::u16string::npos ? u"" : line.substr(first);
        lines.emplace_back(startLine, current);
        current.clear();
      } else {
        lines.emplace_back(lineNo, line);
      }
    }
    pos = end + 1;
  }
  if (!current.empty()) lines.emplace_back(startLine, current);
  return lines;
}

bool parseHive(std::u16string_view full, Hive& hive, std::u16string& path) {
  struct Name { std::u16string_view text; Hive hive; };
  static const Name kNames[] = {{u"HKEY_LOCAL_MACHINE", Hive::LocalMachine}, {u"HKLM", Hive::LocalMachine},
                                {u"HKEY_CURRENT_USER", Hive::CurrentUser},   {u"HKCU", Hive::CurrentUser},
                                {u"HKEY_CLASSES_ROOT", Hive::ClassesRoot},   {u"HKCR", Hive::ClassesRoot}};
  for (const auto& n : kNames) {
    if (full.substr(0, n.text.size()) != n.text) continue;
    std::u16string_view rest = full.substr(n.text.size());
    if (!rest.empty() && rest[0] != u'\\') continue;
    hive = n.hive;
    path.assign(rest.empty() ? rest : rest.substr(1));
    return true;
  }
  return false;
}

// A quoted string starting at text[pos] == '"'; pos moves past the closing quote.
bool parseQuoted(const std::u16string& text, std::size_t& pos, std::u16string& out) {
  out.clear();
  if (pos >= text.size() || text[pos] != u'"') return false;
  for (++pos; pos < text.size(); ++pos) {
    char16_t c = text[pos];
    if (c == u'\\' && pos + 1 < text.size()) {
      out.push_back(text[++pos]);
    } else if (c == u'"') {
      ++pos;
      return true;
    } else {
      out.push_back(c);
    }
  }
  return false;
}

bool parseHexBytes(std::u16string_view list, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (list[i] == u' ' || list[i] == u'\t' || list[i] == u',')) ++i;
    if (i >= list.size()) break;
    if (i + 1 >= list.size()) return false;
    const int hi = hexDigitValue(list[i]), lo = hexDigitValue(list[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    i += 2;
    if (i < list.size() && list[i] != u',' && list[i] != u' ' && list[i] != u'\t') return false;
  }
  return true;
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}
}  // namespace

bool loadRegFile(Registry& registry, const std::string& fileBytes, std::string& error) {
  const std::optional<std::u16string> text = decodeFile(fileBytes);
  if (!text) {
    error = "not UTF-16 or valid UTF-8 text";
    return false;
  }
  auto lines = logicalLines(*text);
  bool sawHeader = false;
  bool haveKey = false;
  Hive hive = Hive::LocalMachine;
  std::u16string keyPath;
  for (auto& [lineNo, raw] : lines) {
    std::u16string line = raw;
    std::size_t first = line.find_first_not_of(u" \t");
    if (first == std::u16string::npos || line[first] == u';') continue;
    line = line.substr(first);
    auto fail = [&, n = lineNo, &rawLine = raw](const char* why) {
      error = "line " + std::to_string(n) + ": " + why + ": " + narrow(rawLine);
      return false;
    };
    if (!sawHeader) {
      if (line != u"Windows Registry Editor Version 5.00") return fail("not a version 5.00 registry file");
      sawHeader = true;
      continue;
    }
    if (line[0] == u'[') {
      std::size_t close = line.rfind(u']');
      if (close == std::u16string::npos) return fail("unclosed key name");
      std::u16string_view name(line.data() + 1, close - 1);
      bool remove = !name.empty() && name[0] == u'-';
      if (remove) name.remove_prefix(1);
      if (!parseHive(name, hive, keyPath)) return fail("unknown root key");
      if (remove) {
        registry.deleteTree(hive, keyPath);
        haveKey = false;
      } else {
        std::unique_ptr<RegKey> key;
        RegStatus s = registry.createKey(hive, keyPath, RegAccess::ReadWrite, key);
        if (s != kRegOk) return fail("cannot create the key");
        haveKey = true;
      }
      continue;
    }
    if (!haveKey) return fail("value outside a key");
    std::u16string name;
    std::size_t pos = 0;
    if (line[0] == u'@') {
      pos = 1;
    } else if (!parseQuoted(line, pos, name)) {
      return fail("malformed value name");
    }
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
    if (pos >= line.size() || line[pos] != u'=') return fail("missing '='");
    ++pos;
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
    std::u16string_view data(line.data() + pos, line.size() - pos);
    std::unique_ptr<RegKey> key;
    if (registry.createKey(hive, keyPath, RegAccess::ReadWrite, key) != kRegOk) return fail("cannot open the key");
    RegStatus s = kRegOk;
    if (data == u"-") {
      key->deleteValue(name);
    } else if (!data.empty() && data[0] == u'"') {
      std::u16string value;
      std::size_t p = pos;
      if (!parseQuoted(line, p, value)) return fail("unterminated string");
      value.push_back(u'\0');
      s = key->setValue(name, RegType::Sz, value.data(), value.size() * 2);
    } else if (data.substr(0, 6) == u"dword:") {
      uint32_t v = 0;
      if (!parseHexNumber(data.substr(6), 8, v)) return fail("malformed dword");
      s = key->setValue(name, RegType::Dword, &v, 4);
    } else if (data.substr(0, 3) == u"hex") {
      RegType type = RegType::Binary;
      std::size_t colon = data.find(u':');
      if (colon == std::u16string_view::npos) return fail("malformed hex value");
      std::u16string_view kind = data.substr(3, colon - 3);
      if (!kind.empty()) {
        if (kind.size() < 3 || kind.front() != u'(' || kind.back() != u')') return fail("malformed hex type");
        uint32_t t = 0;
        if (!parseHexNumber(kind.substr(1, kind.size() - 2), 8, t)) return fail("malformed hex type");
        type = static_cast<RegType>(t);
      }
      std::vector<uint8_t> bytes;
      if (!parseHexBytes(data.substr(colon + 1), bytes)) return fail("malformed hex bytes");
      // hex(7) is a multi-string in UTF-16LE: whole characters only.
      if (type == RegType::MultiSz && bytes.size() % 2 != 0) return fail("malformed multi-string");
      s = key->setValue(name, type, bytes.data(), bytes.size());
    } else {
      return fail("unknown value type");
    }
    if (s != kRegOk) return fail("cannot write the value");
  }
  if (!sawHeader) {
    error = "empty registry file";
    return false;
  }
  return true;
}

bool loadRegFileFromPath(Registry& registry, const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadRegFile(registry, ss.str(), error);
}

}  // namespace vt
