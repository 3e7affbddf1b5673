// Code pages on Linux: iconv with one process-wide charset standing for both
// the system and the thread ANSI code page. Unconvertible units become '?'
// and undecodable bytes U+FFFD, as the Windows converters do by default.
//
// Every member converts its texts, so the costs count: opening an iconv
// descriptor costs more than converting a short text, and glibc's UTF-16
// converter takes some 250 instructions a character. Each thread keeps the
// descriptors it has opened, and well-formed text in the default UTF-8
// charset goes through the project's own converter, whose result for such
// text is the same; anything malformed takes the iconv path with its
// replacements.
#include <iconv.h>
#include <openssl/crypto.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "platform/codepage.h"

namespace vt {

namespace {
std::mutex g_charsetLock;
std::string g_charset = "UTF-8";
// Whether g_charset is UTF-8, for the common short conversion without the lock.
std::atomic<bool> g_charsetIsUtf8{true};

std::string charset() {
  std::lock_guard<std::mutex> lock(g_charsetLock);
  return g_charset;
}

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);  // what iconv_open returns on failure

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { if (ok()) iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != kNoIconv; }
  iconv_t get() const { return cd_; }
 private:
  iconv_t cd_;
};

// This thread's descriptor for the pair, opened once and reset to its
// initial state at every use; kNoIconv when iconv knows no such pair.
iconv_t threadIconv(const char* to, const char* from) {
  struct Entry {
    std::string to, from;
    std::unique_ptr<Iconv> cd;
  };
  thread_local std::vector<Entry> cache;
  for (Entry& e : cache)
    if (e.to == to && e.from == from) {
      if (e.cd->ok()) iconv(e.cd->get(), nullptr, nullptr, nullptr, nullptr);
      return e.cd->get();
    }
  cache.push_back({to, from, std::make_unique<Iconv>(to, from)});
  return cache.back().cd->get();
}

bool isUtf8(const std::string& cs) { return cs == "UTF-8"; }

// Converts `inBytes` bytes into `out` (a std::string, or a SecretText for a
// PIN), replacing each unconvertible input unit of `unitSize` bytes by
// `replacement`.
template <class Out>
void convert(const char* to, const char* from, const char* in, std::size_t inBytes, std::size_t unitSize,
             std::string_view replacement, Out& out) {
  const iconv_t cd = threadIconv(to, from);
  if (cd == kNoIconv) return;
  // Room for the largest result up front (four bytes per UTF-16 unit, two
  // per input byte the other way): one allocation. A PIN goes into a
  // SecretText, which wipes what it outgrows; the stack buffer is wiped too.
  out.reserve(inBytes * 2 + 16);
  char* src = const_cast<char*>(in);
  std::size_t left = inBytes;
  char buffer[512];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: one unit cannot be converted.
      out.append(replacement.data(), replacement.size());
      std::size_t skip = left < unitSize ? left : unitSize;
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buffer;
  std::size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  OPENSSL_cleanse(buffer, sizeof buffer);
}

std::u16string toUtf16(const std::string& bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

template <class Out>
void to8(std::u16string_view text, Out& out) {
  const std::string cs = charset();
  convert(cs.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2, 2, "?", out);
}

std::string to8(std::u16string_view text) {
  if (isUtf8(charset()))
    if (std::optional<std::string> utf8 = utf16ToUtf8(text)) return std::move(*utf8);
  std::string out;
  to8(text, out);
  return out;
}

std::u16string from8(const char* text, std::size_t length) {
  const std::string cs = charset();
  if (isUtf8(cs))
    if (std::optional<std::u16string> utf16 = utf8ToUtf16(std::string_view(text, length))) return std::move(*utf16);
  const char16_t replacement = 0xFFFD;
  std::string bytes;
  convert("UTF-16LE", cs.c_str(), text, length, 1, std::string_view(reinterpret_cast<const char*>(&replacement), 2),
          bytes);
  return toUtf16(bytes);
}
}  // namespace

bool toAnsiFixed(std::u16string_view text, char* buffer, std::size_t size) noexcept {
  if (size == 0) return false;
  // As WideCharToMultiByte with a length of -1: up to the first NUL.
  text = text.substr(0, text.find(u'\0'));
  std::memset(buffer, 0, size);
  // Well-formed text in UTF-8 converts straight into the buffer; anything
  // else (malformed, too long) takes the general path, which decides.
  std::size_t length = 0;
  if (g_charsetIsUtf8.load(std::memory_order_acquire) && utf16ToUtf8(text, buffer, size, length)) return true;
  std::memset(buffer, 0, size);
  try {
    const std::string converted = to8(text);
    if (converted.size() + 1 > size) return false;
    std::memcpy(buffer, converted.data(), converted.size());
    return true;
  } catch (...) {
    return false;
  }
}

std::string toThreadAnsi(std::u16string_view text) { return to8(text); }
std::u16string fromThreadAnsi(const char* text, std::size_t length) { return from8(text, length); }
std::string toSystemAnsi(std::u16string_view text) { return to8(text); }
std::u16string fromSystemAnsi(std::string_view text) { return from8(text.data(), text.size()); }

SecretText toThreadAnsiSecret(std::u16string_view text) {
  SecretText out;
  to8(text, out);
  return out;
}

SecretWide fromThreadAnsiSecret(std::string_view text) {
  const std::string cs = charset();
  const char16_t replacement = 0xFFFD;
  SecretText bytes;  // the UTF-16LE bytes, wiped with it
  convert("UTF-16LE", cs.c_str(), text.data(), text.size(), 1,
          std::string_view(reinterpret_cast<const char*>(&replacement), 2), bytes);
  SecretWide out(bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

bool setAnsiCharset(const char* name) noexcept {
  Iconv probe(name, "UTF-16LE");
  if (!probe.ok()) return false;
  std::lock_guard<std::mutex> lock(g_charsetLock);
  g_charset = name;
  g_charsetIsUtf8.store(isUtf8(g_charset), std::memory_order_release);
  return true;
}

}  // namespace vt
