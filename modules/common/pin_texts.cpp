#include "pin_texts.h"

#include <string_view>

namespace vtmod {
namespace {

// One language's texts. The description is three lines: who asks (the
// site, or local code), which key, and what is asked for. In `site`,
// {origin} is the page's origin; in `key`, {type} the key type's name and
// {name} the key's quoted name; in `ask`, {who} is the PIN asked for and
// {operation} the operation.
struct LanguageTexts {
  const char* who[3];  // by PinUse: User, SecurityOfficer, NewUser
  const char* site;
  const char* local;
  const char* key;
  const char* ask;
  const char* prompt;
  const char* ok;
  const char* cancel;
  const char* repeat;
  const char* mismatch;
};

constexpr LanguageTexts kEnglish = {
    {"the user PIN", "the security officer PIN (SO PIN)", "a new user PIN"},
    "Site: {origin}",
    "Asked by: a program on this computer",
    "Key: {type}{name}",
    "Enter {who} for: {operation}.",
    "PIN:",
    "OK",
    "Cancel",
    "Repeat:",
    "The two PINs differ.",
};

constexpr LanguageTexts kChinese = {
    {"用户PIN码", "管理员PIN码（SO PIN）", "新的用户PIN码"},
    "网站：{origin}",
    "请求方：本机程序",
    "USB Key：{type}{name}",
    "请输入{who}，用于操作：{operation}。",
    "PIN码：",
    "确定",
    "取消",
    "再次输入：",
    "两次输入的PIN码不一致。",
};

struct Field {
  std::string_view marker;
  std::string_view value;
};

// The pattern with its markers filled in one pass: a value is never read
// for markers, so a media ID or operation naming one stays as it is.
template <std::size_t N>
std::string fill(std::string_view pattern, const Field (&fields)[N]) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    bool filled = false;
    for (const Field& f : fields) {
      if (pattern.substr(i, f.marker.size()) == f.marker) {
        out += f.value;
        i += f.marker.size();
        filled = true;
        break;
      }
    }
    if (!filled) out += pattern[i++];
  }
  return out;
}

int useIndex(PinUse use) {
  switch (use) {
    case PinUse::SecurityOfficer: return 1;
    case PinUse::NewUser: return 2;
    case PinUse::User: break;
  }
  return 0;
}

// A text from outside shown on one line: a control character could start
// a line that seems to be ours.
std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// The key's name as shown: its label, with the media ID beside it when the
// two differ; or the media ID alone. Nothing when there is neither (a walk
// over all keys).
std::string keyName(const PinQuestion& q) {
  const std::string label = oneLine(q.label);
  if (!label.empty() && !q.mediaId.empty() && label != q.mediaId) return "\"" + label + "\" (" + q.mediaId + ")";
  if (!label.empty()) return "\"" + label + "\"";
  if (!q.mediaId.empty()) return "\"" + q.mediaId + "\"";
  return {};
}

}  // namespace

PromptTexts promptTexts(const PinQuestion& q, PromptLanguage language) {
  const LanguageTexts& l = language == PromptLanguage::Chinese ? kChinese : kEnglish;
  const std::string origin = q.origin ? oneLine(*q.origin) : std::string();
  const std::string type = oneLine(q.keyTypeName);
  std::string name = keyName(q);
  if (!type.empty() && !name.empty()) name = " " + name;
  PromptTexts t;
  t.title = "Vartok";
  t.description = (q.origin ? fill(l.site, {Field{"{origin}", origin}}) : std::string(l.local)) + "\n" +
                  fill(l.key, {Field{"{type}", type}, Field{"{name}", name}}) + "\n" +
                  fill(l.ask, {Field{"{who}", l.who[useIndex(q.use)]}, Field{"{operation}", q.operation}});
  t.prompt = l.prompt;
  t.ok = l.ok;
  t.cancel = l.cancel;
  t.repeat = l.repeat;
  t.mismatch = l.mismatch;
  return t;
}

PromptLanguage languageOfLocale(const std::string& name) {
  return name.rfind("zh", 0) == 0 ? PromptLanguage::Chinese : PromptLanguage::English;
}

}  // namespace vtmod
