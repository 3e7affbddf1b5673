// A pinentry program spoken to over a socket pair as its stdin and stdout:
// the PIN prompt's and the consent question's one way to reach it (Linux).
// Started by an absolute path only, PATH never searched: the program that
// sees a PIN or decides is /usr/bin/pinentry unless VARTOK_PINENTRY, a
// setting of the person's own environment (the tests name their scripted
// one there), names another. A page sets neither.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/assuan_session.h"
#include "platform/secret.h"

namespace vt {

// The program when no setting (VARTOK_PINENTRY) names another.
constexpr const char* kSystemPinentry = "/usr/bin/pinentry";

class PinentryProcess final : public assuan::Peer {
 public:
  // Starts `program`. Null, with `why` saying what failed, when it is not
  // an absolute path to an executable or cannot be started.
  static std::unique_ptr<PinentryProcess> start(const std::string& program, std::string& why);
  // Closes our end, waits briefly for the program to end, then ends it.
  ~PinentryProcess() override;
  PinentryProcess(const PinentryProcess&) = delete;
  PinentryProcess& operator=(const PinentryProcess&) = delete;

  bool writeLine(std::string_view line) override;
  // Waits for a person's answer up to 300 s; a line is at most Assuan's
  // 1,000 bytes. What is read is kept in wiping memory: a data line
  // carries the PIN.
  bool readLine(std::string_view& line) override;

 private:
  PinentryProcess(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  int fd_;
  pid_t pid_;
  SecretText buffer_;
  std::size_t handedOut_ = 0;  // the line last handed out, with its LF, still at the buffer's front
};

// The options that let a terminal pinentry draw where this process's stdin
// is (its ttyname, and TERM); none when stdin is no terminal (a graphical
// pinentry uses DISPLAY from the environment it inherits).
std::vector<std::string> pinentryTerminalOptions();

// The locale the texts' language follows: LC_ALL, else LC_MESSAGES, else
// LANG; "" when none is set.
std::string pinentryMessagesLocale();

}  // namespace vt
