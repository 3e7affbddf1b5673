// The PIN prompt's Assuan reply reader: the lines pinentry (or whatever
// program the setting names) sends back, one per input line, into one
// secret as a session reads them. What must hold:
//   - a line is read within its own bytes (each is handed over in a heap
//     block of exactly its size, so ASan sees any read past it);
//   - a "D " line is data exactly when each '%' has two hex digits after
//     it; its bytes are appended to what was there, one per plain character
//     or escape; without '%' they are the line's own; escaped again they
//     read back the same; a line that is not data leaves the secret as it was;
//   - an "ERR <code>" line written out again reads the same code;
//   - while a line is read, every heap block given back is wiped first, and
//     none is kept but the secret's own storage: a PIN never lands in a
//     string or any other copy on the heap (data of 16 bytes or more does
//     not fit a string's own short buffer, so a string copy shows here).
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/assuan.h"
#include "platform/secret.h"
#include "fuzz_check.h"

using vt::fuzz::check;
using namespace vt::assuan;

// The allocator, watched on this thread while a reply is read (through
// the sanitizer's hooks): every block freed meanwhile must be all zero (a
// secret's old storage, wiped), and every block made meanwhile must be
// freed again or be the secret's storage (no copy of the data is kept).
namespace {
constexpr int kMaxBlocks = 64;
thread_local bool watching = false;
thread_local const volatile void* made[kMaxBlocks];
thread_local int madeCount = 0;
thread_local bool tooMany = false;
thread_local bool unwipedFree = false;

void onMalloc(const volatile void* p, std::size_t) {
  if (!watching) return;
  if (madeCount == kMaxBlocks) {
    tooMany = true;
    return;
  }
  made[madeCount++] = p;
}

void onFree(const volatile void* p) {
  if (!watching || !p) return;
  const auto* bytes = static_cast<const volatile unsigned char*>(p);
  const std::size_t n = __sanitizer_get_allocated_size(p);
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) unwipedFree = true;
  for (int i = 0; i < madeCount; ++i)
    if (made[i] == p) made[i] = made[--madeCount];
}
}  // namespace

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a "D " line's escapes are whole, and how many there are.
bool wholeEscapes(std::string_view tail, std::size_t& escapes) {
  escapes = 0;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] != '%') continue;
    if (i + 2 >= tail.size() || !isHex(tail[i + 1]) || !isHex(tail[i + 2])) return false;
    ++escapes;
    i += 2;
  }
  return true;
}

// Reads `line` from a block of exactly its size, watched.
ReplyLine readWatched(std::string_view line, vt::SecretText& data) {
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
  check(hooked, "the allocator is watched");
  std::unique_ptr<char[]> own(new char[line.size()]);
  if (!line.empty()) std::memcpy(own.get(), line.data(), line.size());
  madeCount = 0;
  tooMany = unwipedFree = false;
  watching = true;
  const ReplyLine r = readReply(std::string_view(own.get(), line.size()), data);
  watching = false;
  check(!tooMany, "a reply is read in a few blocks");
  check(!unwipedFree, "every block freed while a reply is read is wiped first");
  check(madeCount == 0 || (madeCount == 1 && made[0] == data.data()),
        "every block made while a reply is read is freed again or is the secret's own");
  return r;
}

std::vector<unsigned char> bytesOf(const vt::SecretText& s) {
  return std::vector<unsigned char>(s.data() ? s.data() : "", (s.data() ? s.data() : "") + s.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(input), size);
  vt::SecretText data;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;

    const std::vector<unsigned char> before = bytesOf(data);
    const ReplyLine r = readWatched(line, data);
    const std::vector<unsigned char> after = bytesOf(data);

    const bool dataLine = line.size() >= 2 && line[0] == 'D' && line[1] == ' ';
    std::size_t escapes = 0;
    if (dataLine) {
      const std::string_view tail = line.substr(2);
      const bool whole = wholeEscapes(tail, escapes);
      check(whole == (r.kind == Reply::Data), "a data line is data exactly when its escapes are whole");
    }
    if (r.kind != Reply::Data) {
      check(after == before, "a line that is not data leaves the secret as it was");
      if (r.kind == Reply::Error) {
        vt::SecretText none;
        const ReplyLine again = readWatched("ERR " + std::to_string(r.errorCode), none);
        check(again.kind == Reply::Error && again.errorCode == r.errorCode, "an error code reads back the same");
      }
      continue;
    }
    check(dataLine, "only a \"D \" line is data");
    check(after.size() >= before.size() && std::equal(before.begin(), before.end(), after.begin()),
          "data is appended to what was there");
    const std::vector<unsigned char> added(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
    check(added.size() == line.size() - 2 - 2 * escapes, "one byte per plain character or escape");
    if (escapes == 0)
      check(std::string_view(reinterpret_cast<const char*>(added.data()), added.size()) == line.substr(2),
            "without escapes the data is the line's own");

    const std::string escaped = escape(std::string_view(reinterpret_cast<const char*>(added.data()), added.size()));
    for (unsigned char c : escaped) check(c >= 0x20 && c != 0x7f, "an escaped text holds no control character");
    vt::SecretText again;
    check(readWatched("D " + escaped, again).kind == Reply::Data && bytesOf(again) == added,
          "escaped again, the data reads back the same");
  }
  return 0;
}
