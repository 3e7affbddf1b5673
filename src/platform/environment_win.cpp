#include <windows.h>

#include <string>

#include "codec/utf8.h"
#include "platform/environment.h"

namespace vt {

std::string environmentSetting(const char* name) {
  std::wstring wide(name, name + std::char_traits<char>::length(name));
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // n counts the terminating null when the buffer is short
  }
  const auto text = utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()));
  return text ? *text : std::string();
}

}  // namespace vt
