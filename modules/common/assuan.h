// The few pieces of the Assuan protocol that talking to pinentry needs:
// escaping a command's argument, and reading one reply line. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace vtmod::assuan {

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

// Reads one line (without its LF). A data line's bytes go straight into
// `data` (a PIN never passes through an ordinary string).
ReplyLine readReply(std::string_view line, vt::SecretText& data);

// gpg-error's code for "operation cancelled" (GPG_ERR_CANCELED, 99), which
// pinentry sends, with its source in the high bits, when Cancel is pressed.
bool isCancel(uint32_t errorCode);

}  // namespace vtmod::assuan
