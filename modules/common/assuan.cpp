#include "assuan.h"

#include "codec/hex.h"

namespace vtmod::assuan {
namespace {

bool startsWithWord(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word && (line.size() == word.size() || line[word.size()] == ' ');
}

}  // namespace

std::string escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '%' || c < 0x20 || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

ReplyLine readReply(std::string_view line, vt::SecretText& data) {
  ReplyLine r;
  if (startsWithWord(line, "OK")) {
    r.kind = Reply::Ok;
  } else if (startsWithWord(line, "ERR")) {
    // "ERR <decimal code> [description]": a missing or non-numeric code is
    // malformed, not a zero (which would read as success to a careless caller).
    std::string_view rest = line.size() > 4 ? line.substr(4) : std::string_view();
    std::size_t i = 0;
    uint64_t code = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && code <= 0xffffffffu)
      code = code * 10 + static_cast<uint64_t>(rest[i++] - '0');
    if (i == 0 || code > 0xffffffffu || (i < rest.size() && rest[i] != ' ')) return r;
    r.kind = Reply::Error;
    r.errorCode = static_cast<uint32_t>(code);
  } else if (line.size() >= 2 && line[0] == 'D' && line[1] == ' ') {
    const std::size_t start = data.size();
    for (std::size_t i = 2; i < line.size(); ++i) {
      char c = line[i];
      if (c == '%') {
        const int hi = i + 2 < line.size() ? vt::hexDigitValue(static_cast<unsigned char>(line[i + 1])) : -1;
        const int lo = hi >= 0 ? vt::hexDigitValue(static_cast<unsigned char>(line[i + 2])) : -1;
        if (lo < 0) {
          data.resize(start);  // wipes what this line had added
          return r;
        }
        c = static_cast<char>(hi * 16 + lo);
        i += 2;
      }
      data.push_back(c);
    }
    r.kind = Reply::Data;
  } else if (startsWithWord(line, "S")) {
    r.kind = Reply::Status;
  } else if (line.size() >= 1 && line[0] == '#') {
    r.kind = Reply::Comment;
  } else if (startsWithWord(line, "INQUIRE")) {
    r.kind = Reply::Inquire;
  }
  return r;
}

bool isCancel(uint32_t errorCode) { return (errorCode & 0xffffu) == 99; }

}  // namespace vtmod::assuan
