#include "registrar/registrar_script.h"

#include <cstdint>

namespace vt::rgs {

namespace {

bool sameWord(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

enum class Kind { Word, Open, Close, Equals, End };

struct Token {
  Kind kind = Kind::End;
  std::u16string text;
  bool quoted = false;
  int line = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Tokenizer {
 public:
  Tokenizer(std::string_view text, const Replacements& replacements, std::string& error)
      : text_(text), replacements_(replacements), error_(error) {}

  bool tokenize(std::vector<Token>& tokens) {
    // Resources may be padded with NULs at the end.
    while (!text_.empty() && text_.back() == '\0') text_.remove_suffix(1);
    for (std::size_t k = 0; k < text_.size(); ++k) {
      const auto u = static_cast<unsigned char>(text_[k]);
      if (u >= 0x80 || (u < 0x20 && !isSpace(text_[k]))) return fail(lineAt(k), "a character that is not printable ASCII");
    }
    std::size_t i = 0;
    while (true) {
      while (i < text_.size() && isSpace(text_[i])) ++i;
      if (i == text_.size()) break;
      Token t;
      t.line = lineAt(i);
      std::string raw;
      if (text_[i] == '\'') {
        t.quoted = true;
        ++i;
        bool closed = false;
        while (i < text_.size()) {
          if (text_[i] == '\'') {
            if (i + 1 < text_.size() && text_[i + 1] == '\'') {
              raw.push_back('\'');
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          raw.push_back(text_[i++]);
        }
        if (!closed) return fail(t.line, "a quoted text without its closing quote");
        if (i < text_.size() && !isSpace(text_[i])) return fail(t.line, "a quoted text followed directly by more text");
      } else {
        while (i < text_.size() && !isSpace(text_[i])) {
          if (text_[i] == '\'') return fail(t.line, "a quote inside a word");
          raw.push_back(text_[i++]);
        }
      }
      if (!t.quoted && raw == "{") t.kind = Kind::Open;
      else if (!t.quoted && raw == "}") t.kind = Kind::Close;
      else if (!t.quoted && raw == "=") t.kind = Kind::Equals;
      else {
        t.kind = Kind::Word;
        if (!replace(raw, t.line, t.text)) return false;
      }
      tokens.push_back(std::move(t));
    }
    Token end;
    end.line = lineAt(text_.size());
    tokens.push_back(end);
    return true;
  }

 private:
  bool replace(const std::string& raw, int line, std::u16string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        out.push_back(static_cast<char16_t>(raw[i]));
        continue;
      }
      const std::size_t close = raw.find('%', i + 1);
      if (close == std::string::npos) return fail(line, "a % without its closing %");
      const std::string name = raw.substr(i + 1, close - i - 1);
      if (name.empty()) {
        out.push_back(u'%');
      } else {
        const std::u16string key(name.begin(), name.end());
        auto it = replacements_.find(key);
        if (it == replacements_.end()) return fail(line, "an unknown replacement %" + name + "%");
        out += it->second;
      }
      i = close;
    }
    return true;
  }

  // Line numbers are counted as the tokenizer moves on (its offsets only
  // grow), so that a long script costs one pass, not one pass per token.
  int lineAt(std::size_t offset) {
    if (offset < counted_) counted_ = 0, line_ = 1;
    for (; counted_ < offset && counted_ < text_.size(); ++counted_)
      if (text_[counted_] == '\n') ++line_;
    return line_;
  }
  bool fail(int line, const std::string& what) {
    error_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  std::string_view text_;
  const Replacements& replacements_;
  std::string& error_;
  std::size_t counted_ = 0;  // text_[0, counted_) holds line_ - 1 line ends
  int line_ = 1;
};

// Keys nested deeper than the registry itself allows (512 levels) could
// never be written; refusing them also bounds the parser's recursion, and
// registration's and unregistration's after it.
constexpr int kMaxDepth = 512;

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::string& error) : tokens_(tokens), error_(error) {}

  bool parse(Script& script) {
    while (peek().kind != Kind::End) {
      const Token& name = next();
      ScriptRoot root;
      if (name.kind != Kind::Word || name.quoted || !rootOf(name.text, root.root))
        return fail(name, "a root key (HKCR, HKLM or HKCU) expected");
      if (next().kind != Kind::Open) return fail(tokens_[pos_ - 1], "'{' expected after the root key");
      if (!body(nullptr, root.keys, 0)) return false;
      script.roots.push_back(std::move(root));
    }
    return true;
  }

 private:
  static bool rootOf(const std::u16string& word, Root& root) {
    if (sameWord(word, u"HKCR") || sameWord(word, u"HKEY_CLASSES_ROOT")) root = Root::ClassesRoot;
    else if (sameWord(word, u"HKLM") || sameWord(word, u"HKEY_LOCAL_MACHINE")) root = Root::LocalMachine;
    else if (sameWord(word, u"HKCU") || sameWord(word, u"HKEY_CURRENT_USER")) root = Root::CurrentUser;
    else return false;
    return true;
  }

  // The statements up to and including the closing '}'; `depth` keys enclose them.
  bool body(ScriptKey* owner, std::vector<ScriptKey>& keys, int depth) {
    while (true) {
      const Token& t = next();
      if (t.kind == Kind::Close) return true;
      if (t.kind == Kind::End) return fail(t, "'}' missing at the end of the script");
      if (t.kind != Kind::Word) return fail(t, "a key name or 'val' expected");
      if (!t.quoted && sameWord(t.text, u"val")) {
        if (!owner) return fail(t, "'val' directly under a root key");
        const Token& name = next();
        if (name.kind != Kind::Word) return fail(name, "a value name expected after 'val'");
        ScriptValue v{name.text, {}};
        if (next().kind != Kind::Equals) return fail(name, "'=' expected after the value name");
        if (!typedText(v.text)) return false;
        owner->values.push_back(std::move(v));
        continue;
      }
      ScriptKey key;
      const Token* name = &t;
      if (!t.quoted) {
        if (sameWord(t.text, u"ForceRemove")) key.flag = KeyFlag::ForceRemove;
        else if (sameWord(t.text, u"NoRemove")) key.flag = KeyFlag::NoRemove;
        else if (sameWord(t.text, u"Delete")) key.flag = KeyFlag::Delete;
        if (key.flag != KeyFlag::Normal) {
          name = &next();
          if (name->kind != Kind::Word) return fail(*name, "a key name expected");
        }
      }
      if (name->text.empty()) return fail(*name, "an empty key name");
      if (depth + 1 > kMaxDepth) return fail(*name, "keys nested more than " + std::to_string(kMaxDepth) + " deep");
      if (name->text.find(u'\\') != std::u16string::npos) return fail(*name, "a backslash in a key name");
      key.name = name->text;
      if (peek().kind == Kind::Equals) {
        next();
        std::u16string text;
        if (!typedText(text)) return false;
        key.defaultText = std::move(text);
      }
      if (peek().kind == Kind::Open) {
        next();
        if (!body(&key, key.subkeys, depth + 1)) return false;
      }
      keys.push_back(std::move(key));
    }
  }

  // "s 'text'": the only value type the control's scripts use.
  bool typedText(std::u16string& text) {
    const Token& type = next();
    if (type.kind != Kind::Word || type.quoted || !sameWord(type.text, u"s"))
      return fail(type, "a string value ('s') expected");
    const Token& value = next();
    if (value.kind != Kind::Word) return fail(value, "the text of the value expected");
    text = value.text;
    return true;
  }

  const Token& peek() const { return tokens_[pos_]; }
  const Token& next() {
    const Token& t = tokens_[pos_];
    if (t.kind != Kind::End) ++pos_;
    return t;
  }
  bool fail(const Token& t, const std::string& what) {
    error_ = "line " + std::to_string(t.line) + ": " + what;
    return false;
  }

  const std::vector<Token>& tokens_;
  std::size_t pos_ = 0;
  std::string& error_;
};

std::u16string join(const std::u16string& parent, const std::u16string& name) {
  return parent.empty() ? name : parent + u"\\" + name;
}

RegStatus setString(RegKey& key, std::u16string_view name, const std::u16string& text) {
  return key.setValue(name, RegType::Sz, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

bool gone(RegStatus s) { return s == kRegOk || s == kRegNotFound; }

RegStatus registerKey(Registry& reg, Hive hive, const std::u16string& parent, const ScriptKey& k) {
  const std::u16string path = join(parent, k.name);
  if (k.flag == KeyFlag::Delete || k.flag == KeyFlag::ForceRemove) {
    const RegStatus s = reg.deleteTree(hive, path);
    if (!gone(s)) return s;
    if (k.flag == KeyFlag::Delete) return kRegOk;
  }
  {
    std::unique_ptr<RegKey> key;
    RegStatus s = reg.createKey(hive, path, RegAccess::ReadWrite, key);
    if (s != kRegOk) return s;
    if (k.defaultText && (s = setString(*key, u"", *k.defaultText)) != kRegOk) return s;
    for (const auto& v : k.values)
      if ((s = setString(*key, v.name, v.text)) != kRegOk) return s;
  }
  for (const auto& sub : k.subkeys) {
    const RegStatus s = registerKey(reg, hive, path, sub);
    if (s != kRegOk) return s;
  }
  return kRegOk;
}

RegStatus unregisterKey(Registry& reg, Hive hive, const std::u16string& parent, const ScriptKey& k) {
  if (k.flag == KeyFlag::Delete) return kRegOk;
  const std::u16string path = join(parent, k.name);
  {
    std::unique_ptr<RegKey> key;
    RegStatus s = reg.openKey(hive, path, RegAccess::ReadWrite, key);
    if (s == kRegNotFound) return kRegOk;  // nothing of it, nor below it, is left
    if (s != kRegOk) return s;
    for (const auto& v : k.values)
      if (!gone(s = key->deleteValue(v.name))) return s;
  }
  for (auto it = k.subkeys.rbegin(); it != k.subkeys.rend(); ++it) {
    const RegStatus s = unregisterKey(reg, hive, path, *it);
    if (s != kRegOk) return s;
  }
  if (k.flag == KeyFlag::NoRemove) return kRegOk;
  std::unique_ptr<RegKey> key;
  RegStatus s = reg.openKey(hive, path, RegAccess::EnumerateSubKeys, key);
  if (s == kRegNotFound) return kRegOk;
  if (s != kRegOk) return s;
  std::u16string first;
  s = key->enumSubkey(0, first);
  key.reset();
  if (s == kRegOk) return kRegOk;  // keys of others below it: it stays
  if (s != kRegNoMoreItems) return s;
  s = reg.deleteKey(hive, path);
  return gone(s) ? kRegOk : s;
}

}  // namespace

bool parseScript(std::string_view text, const Replacements& replacements, Script& script, std::string& error) {
  std::vector<Token> tokens;
  Script parsed;
  if (!Tokenizer(text, replacements, error).tokenize(tokens)) return false;
  if (!Parser(tokens, error).parse(parsed)) return false;
  script = std::move(parsed);
  return true;
}

RootPlace Placement::place(Root root) const {
  switch (root) {
    case Root::ClassesRoot: return classesRoot;
    case Root::LocalMachine: return {Hive::LocalMachine, u""};
    case Root::CurrentUser: return {Hive::CurrentUser, u""};
  }
  return classesRoot;
}

RegStatus registerScript(Registry& registry, const Placement& placement, const Script& script) {
  for (const auto& root : script.roots) {
    const RootPlace where = placement.place(root.root);
    for (const auto& key : root.keys) {
      const RegStatus s = registerKey(registry, where.hive, where.base, key);
      if (s != kRegOk) return s;
    }
  }
  return kRegOk;
}

RegStatus unregisterScript(Registry& registry, const Placement& placement, const Script& script) {
  for (auto root = script.roots.rbegin(); root != script.roots.rend(); ++root) {
    const RootPlace where = placement.place(root->root);
    for (auto key = root->keys.rbegin(); key != root->keys.rend(); ++key) {
      const RegStatus s = unregisterKey(registry, where.hive, where.base, *key);
      if (s != kRegOk) return s;
    }
  }
  return kRegOk;
}

HResult hresultFromRegStatus(RegStatus status) {
  if (status == kRegOk) return kSOk;
  return static_cast<HResult>(0x80070000u | (static_cast<uint32_t>(status) & 0xFFFFu));
}

}  // namespace vt::rgs
