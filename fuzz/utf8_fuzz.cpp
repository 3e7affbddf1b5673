// The strict UTF-8 and UTF-16 converters (texts from pages, the browser
// host's messages and policy entries). What must hold: what converts
// converts back to exactly itself, either way; UTF-8 that converts is the
// shortest form, and converting it never grows it past three bytes a unit.
#include <cstdint>
#include <string>

#include "codec/utf8.h"
#include "fuzz_support.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto wide = utf8ToUtf16(text)) {
    fuzz::check(wide->size() <= text.size(), "no more UTF-16 units than bytes");
    const auto back = utf16ToUtf8(*wide);
    fuzz::check(back && *back == text, "valid UTF-8 converts back to itself");
  }
  const std::u16string units = fuzz::utf16Of(data, size);
  if (const auto narrow = utf16ToUtf8(units)) {
    fuzz::check(narrow->size() <= units.size() * 3, "at most three bytes a unit");
    const auto back = utf8ToUtf16(*narrow);
    fuzz::check(back && *back == units, "valid UTF-16 converts back to itself");
  }
  return 0;
}
