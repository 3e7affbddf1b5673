#include "platform/module_path.h"

namespace vt {

namespace {
bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
}  // namespace

bool isAbsolutePath(std::u16string_view path, PathStyle style) {
  if (style == PathStyle::Posix) return !path.empty() && path[0] == u'/';
  if (path.size() >= 3 && isLetter(path[0]) && path[1] == u':' && isSeparator(path[2])) return true;
  return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

}  // namespace vt
