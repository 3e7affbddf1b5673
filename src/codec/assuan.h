// The few pieces of the Assuan protocol that talking to pinentry needs:
// escaping a command's argument, and reading one reply line. Pure: shared
// by the key modules' PIN prompt and the control's consent question.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hex.h"

namespace vt::assuan {

// The argument of a command such as SETDESC: '%', CR, LF and every other
// control character as %XX, so that no text can end the line early or start
// another command.
std::string escape(std::string_view text);

enum class Reply {
  Ok,         // "OK" or "OK ..."
  Error,      // "ERR <code> ..."
  Data,       // "D <escaped data>": appended, unescaped, to the data
  Status,     // "S ...": information only
  Comment,    // "# ..."
  Inquire,    // "INQUIRE ...": pinentry never needs one from us
  Malformed,  // anything else, or a bad %XX escape in a data line
};

struct ReplyLine {
  Reply kind = Reply::Malformed;
  uint32_t errorCode = 0;  // for Error
};

bool startsWithWord(std::string_view line, std::string_view word);

// Reads one line (without its LF). A data line's bytes go straight into
// `data`, a std::string or a wiping SecretText (a PIN never passes through
// an ordinary string).
template <class Data>
ReplyLine readReply(std::string_view line, Data& data) {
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
        const int hi = i + 2 < line.size() ? hexDigitValue(static_cast<unsigned char>(line[i + 1])) : -1;
        const int lo = hi >= 0 ? hexDigitValue(static_cast<unsigned char>(line[i + 2])) : -1;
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


// gpg-error's code for "operation cancelled" (GPG_ERR_CANCELED, 99), which
// pinentry sends, with its source in the high bits, when Cancel is pressed.
bool isCancel(uint32_t errorCode);

}  // namespace vt::assuan
