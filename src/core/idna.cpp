#include "core/idna.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/punycode.h"

namespace vt {

namespace {

enum Status : uint8_t { kValid = 0, kMapped = 1, kDeviation = 2, kIgnored = 3, kDisallowed = 4 };
struct IdnaEntry {
  uint32_t first;  // the status holds from here to the next entry's first
  uint8_t status;
  uint32_t offset;  // of the mapping in kIdnaMappings
  uint8_t length;
};
struct CodeRange {
  uint32_t first, last;
};
struct CombiningRange {
  uint32_t first, last;
  uint8_t ccc;
};

#include "idna_tables.inc"

const IdnaEntry& entryOf(char32_t c) {
  const auto it = std::upper_bound(std::begin(kIdnaEntries), std::end(kIdnaEntries), static_cast<uint32_t>(c),
                                   [](uint32_t v, const IdnaEntry& e) { return v < e.first; });
  return *(it - 1);  // the first entry is U+0000
}

template <std::size_t N>
const auto* rangeOf(const auto (&table)[N], char32_t c) {
  const auto it = std::upper_bound(std::begin(table), std::end(table), static_cast<uint32_t>(c),
                                   [](uint32_t v, const auto& r) { return v < r.first; });
  if (it == std::begin(table) || (it - 1)->last < c) return static_cast<decltype(&table[0])>(nullptr);
  return &*(it - 1);
}

uint8_t combiningClass(char32_t c) {
  const CombiningRange* r = rangeOf(kCombining, c);
  return r ? r->ccc : 0;
}

// The quick check of UAX #15: every character NFC_QC=Yes and the combining
// marks in canonical order. "Maybe" counts as no.
bool isNfc(std::u32string_view s) {
  uint8_t last = 0;
  for (char32_t c : s) {
    if (rangeOf(kNfcNotYes, c)) return false;
    const uint8_t ccc = combiningClass(c);
    if (ccc != 0 && last > ccc) return false;
    last = ccc;
  }
  return true;
}

bool isLabelAscii(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A non-ASCII label as UTS-46's validity criteria (and the checks we stand
// in for by refusing) take it.
bool isValidLabel(std::u32string_view label) {
  if (label.empty() || !isNfc(label) || rangeOf(kMarks, label.front())) return false;
  for (char32_t c : label) {
    if (c == 0x200C || c == 0x200D || c == '.') return false;
    if (c < 0x80) {
      if (!isLabelAscii(c)) return false;
      continue;
    }
    const uint8_t status = entryOf(c).status;
    if (status != kValid && status != kDeviation) return false;
    if (rangeOf(kRightToLeft, c)) return false;
  }
  return true;
}

bool isAscii(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

}  // namespace

std::optional<std::string> domainToAscii(std::u32string_view host) {
  std::u32string mapped;
  for (char32_t c : host) {
    if (c > 0x10FFFF) return std::nullopt;
    const IdnaEntry& e = entryOf(c);
    switch (e.status) {
      case kValid:
      case kDeviation: mapped.push_back(c); break;  // nontransitional: deviations stay
      case kMapped: mapped.append(kIdnaMappings + e.offset, e.length); break;
      case kIgnored: break;
      default: return std::nullopt;
    }
  }
  if (!isNfc(mapped)) return std::nullopt;
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = mapped.find(U'.', start);
    if (dot == std::u32string::npos) dot = mapped.size();
    const std::u32string_view label = std::u32string_view(mapped).substr(start, dot - start);
    if (label.empty()) return std::nullopt;
    std::string ascii;
    if (isAscii(label)) {
      for (char32_t c : label) {
        if (!isLabelAscii(c)) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
      }
      if (ascii.rfind("xn--", 0) == 0) {
        // Only the exact Punycode of a valid label that needs it.
        const auto decoded = punycodeDecode(std::string_view(ascii).substr(4));
        if (!decoded || isAscii(*decoded) || !isValidLabel(*decoded)) return std::nullopt;
        const auto again = punycodeEncode(*decoded);
        if (!again || "xn--" + *again != ascii) return std::nullopt;
      }
    } else {
      if (!isValidLabel(label)) return std::nullopt;
      const auto encoded = punycodeEncode(label);
      if (!encoded) return std::nullopt;
      ascii = "xn--" + *encoded;
    }
    if (!out.empty() || start > 0) out.push_back('.');
    out += ascii;
    if (dot == mapped.size()) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace vt
