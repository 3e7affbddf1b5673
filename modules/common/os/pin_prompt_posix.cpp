// The PIN prompt on Linux: the pinentry program named by VARTOK_PINENTRY
// (an absolute path), else the system's /usr/bin/pinentry, spoken to over a
// socket pair as its stdin and stdout.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pin_prompt.h"
#include "pin_texts.h"
#include "pinentry_session.h"

extern char** environ;

namespace vtmod {
namespace {

constexpr const char* kDefaultProgram = "/usr/bin/pinentry";
// A person needs time to find the key and type; a program that says
// nothing for this long is taken as gone.
constexpr int kReplyTimeoutMs = 300 * 1000;
// No Assuan line is longer (the protocol's own limit is 1,000 bytes).
constexpr std::size_t kMaxLine = 1000;

class SocketChannel : public LineChannel {
 public:
  explicit SocketChannel(int fd) : fd_(fd) {}
  bool writeLine(std::string_view line) override {
    std::string out(line);
    out += '\n';
    std::size_t sent = 0;
    while (sent < out.size()) {
      // MSG_NOSIGNAL: a pinentry that died must not take the process with it.
      const ssize_t n = ::send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool readLine(vt::SecretText& line) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
      // A line already buffered is handed out first.
      for (std::size_t i = 0; i < buffer_.size(); ++i)
        if (buffer_.data()[i] == '\n') {
          line.append(buffer_.data(), i);
          vt::SecretText rest(buffer_.data() + i + 1, buffer_.size() - i - 1);
          buffer_ = std::move(rest);
          return true;
        }
      if (buffer_.size() > kMaxLine) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char chunk[256];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
      OPENSSL_cleanse(chunk, sizeof chunk);
    }
  }

 private:
  int fd_;
  vt::SecretText buffer_;
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Waits briefly for the program to end after BYE, then ends it.
void reap(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    ::usleep(10 * 1000);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::vector<std::string> terminalOptions() {
  std::vector<std::string> options;
  // A terminal pinentry needs to know where to draw; a graphical one uses
  // DISPLAY from the environment it inherits.
  if (::isatty(STDIN_FILENO)) {
    if (const char* tty = ::ttyname(STDIN_FILENO)) options.push_back(std::string("ttyname=") + tty);
    if (const char* term = std::getenv("TERM")) options.push_back(std::string("ttytype=") + term);
  }
  return options;
}

}  // namespace

PinAnswer askPin(const PinQuestion& question, vt::SecretText& pin) noexcept {
  try {
    pin.clear();
    const char* setting = std::getenv("VARTOK_PINENTRY");
    const std::string program = setting && *setting ? setting : kDefaultProgram;
    // Only an absolute path: no search of PATH, so nothing in the caller's
    // surroundings chooses which program sees the PIN.
    if (program.front() != '/' || ::access(program.c_str(), X_OK) != 0) return PinAnswer::Unavailable;

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return PinAnswer::Unavailable;
    Fd ours{pair[0]}, theirs{pair[1]};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return PinAnswer::Unavailable;
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDOUT_FILENO);
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.data(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return PinAnswer::Unavailable;
    ::close(theirs.fd);
    theirs.fd = -1;

    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale) locale = std::getenv("LANG");
    const PromptTexts texts = promptTexts(question, languageOfLocale(locale ? locale : ""));
    SocketChannel channel(ours.fd);
    const PinAnswer answer = runPinentrySession(channel, texts, question.use, terminalOptions(), pin);
    ::close(ours.fd);
    ours.fd = -1;
    reap(pid);
    return answer;
  } catch (...) {
    pin.clear();
    return PinAnswer::Unavailable;
  }
}

}  // namespace vtmod
