// free and realloc of this program replace the C library's for every module
// in the process (the program exports them); they scan, then hand the block
// to glibc's own __libc_free. Nothing here allocates while scanning.
#include "freed_memory_scan.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void __libc_free(void* p);
void* __libc_malloc(std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
}

namespace {

constexpr std::size_t kMaxPin = 60;
constexpr int kMaxFindings = 32;

struct Pattern {
  const char* form;
  unsigned char bytes[2 * kMaxPin];
  std::size_t size;
};

struct Finding {
  int pattern;
  std::size_t blockSize;
  std::size_t offset;
};

std::atomic<bool> g_armed{false};
Pattern g_patterns[4];
int g_patternCount = 0;
std::atomic<int> g_scanned{0};
std::atomic<int> g_found{0};
Finding g_findings[kMaxFindings];

void scan(void* p) {
  if (!p || !g_armed.load(std::memory_order_acquire)) return;
  const std::size_t size = malloc_usable_size(p);
  g_scanned.fetch_add(1, std::memory_order_relaxed);
  for (int i = 0; i < g_patternCount; ++i) {
    const Pattern& pat = g_patterns[i];
    const void* hit = memmem(p, size, pat.bytes, pat.size);
    if (!hit) continue;
    const int n = g_found.fetch_add(1, std::memory_order_relaxed);
    if (n < kMaxFindings)
      g_findings[n] = {i, size, static_cast<std::size_t>(static_cast<const unsigned char*>(hit) -
                                                         static_cast<const unsigned char*>(p))};
    return;
  }
}

void addPattern(const char* form, std::string_view text, bool wide) {
  Pattern& pat = g_patterns[g_patternCount++];
  pat.form = form;
  pat.size = 0;
  for (char c : text) {
    pat.bytes[pat.size++] = static_cast<unsigned char>(c);
    if (wide) pat.bytes[pat.size++] = 0;
  }
}

}  // namespace

extern "C" void free(void* p) noexcept {
  scan(p);
  __libc_free(p);
}

extern "C" void* realloc(void* p, std::size_t n) noexcept {
  if (!p || !g_armed.load(std::memory_order_acquire)) return __libc_realloc(p, n);
  if (n == 0) {
    free(p);
    return nullptr;
  }
  // Moved by hand, so that the old block is scanned as it is given up.
  void* q = __libc_malloc(n);
  if (!q) return nullptr;
  const std::size_t old = malloc_usable_size(p);
  std::memcpy(q, p, old < n ? old : n);
  free(p);
  return q;
}

namespace vt::test {

FreedMemoryScan::FreedMemoryScan(std::string_view pin) {
  if (pin.size() < 4 || pin.size() > kMaxPin) {
    std::fprintf(stderr, "FreedMemoryScan: a PIN of 4 to %zu characters\n", kMaxPin);
    std::abort();
  }
  g_patternCount = 0;
  // Runs one character shorter than the PIN, from its first and from its
  // second character; either is in any block that holds the whole PIN.
  addPattern("8-bit, all but the last", pin.substr(0, pin.size() - 1), false);
  addPattern("8-bit, all but the first", pin.substr(1), false);
  addPattern("UTF-16, all but the last", pin.substr(0, pin.size() - 1), true);
  addPattern("UTF-16, all but the first", pin.substr(1), true);
  g_scanned = 0;
  g_found = 0;
  g_armed.store(true, std::memory_order_release);
}

FreedMemoryScan::~FreedMemoryScan() { stop(); }

void FreedMemoryScan::stop() { g_armed.store(false, std::memory_order_release); }

int FreedMemoryScan::blocksScanned() const { return g_scanned.load(); }
int FreedMemoryScan::findings() const { return g_found.load(); }

std::string FreedMemoryScan::report() const {
  std::string out;
  const int n = g_found.load();
  for (int i = 0; i < n && i < kMaxFindings; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "a freed block of %zu bytes holds the PIN (%s) at offset %zu\n",
                  g_findings[i].blockSize, g_patterns[g_findings[i].pattern].form, g_findings[i].offset);
    out += line;
  }
  if (n > kMaxFindings) out += "... and " + std::to_string(n - kMaxFindings) + " more\n";
  return out;
}

}  // namespace vt::test
