// The consent question on Linux: pinentry's CONFIRM with three buttons,
// through the program the PIN prompt uses: VARTOK_PINENTRY (an absolute
// path), else /usr/bin/pinentry, spoken to over a socket pair as its stdin
// and stdout.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/consent_dialog.h"
#include "platform/consent_pinentry.h"
#include "platform/consent_texts.h"

extern char** environ;

namespace vt {

namespace {

constexpr const char* kDefaultProgram = "/usr/bin/pinentry";
// A person needs time to read and decide; a program silent this long is gone.
constexpr int kReplyTimeoutMs = 300 * 1000;
constexpr std::size_t kMaxLine = 1000;  // Assuan's own limit

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

class SocketChannel final : public AssuanChannel {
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
  bool readLine(std::string& line) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line.assign(buffer_, 0, end);
        buffer_.erase(0, end + 1);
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
    }
  }

 private:
  int fd_;
  std::string buffer_;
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

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

class PinentryConsentDialog final : public ConsentDialog {
 public:
  ConsentChoice ask(const ConsentQuestion& question, std::string& why) noexcept override {
    try {
      const char* off = std::getenv("VARTOK_CONSENT_DIALOG");
      if (off && std::strcmp(off, "off") == 0) {
        why = "the dialog is turned off (VARTOK_CONSENT_DIALOG=off)";
        return ConsentChoice::Unavailable;
      }
      const bool terminal = ::isatty(STDIN_FILENO) != 0;
      if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !terminal) {
        why = "no display";
        return ConsentChoice::Unavailable;
      }
      const char* setting = std::getenv("VARTOK_PINENTRY");
      const std::string program = setting && *setting ? setting : kDefaultProgram;
      // Only an absolute path: nothing in the caller's surroundings chooses
      // the program that decides.
      if (program.front() != '/' || ::access(program.c_str(), X_OK) != 0) {
        why = "no pinentry program at " + program;
        return ConsentChoice::Unavailable;
      }
      return converse(program, question, terminal, why);
    } catch (...) {
      why = "no memory";
      return ConsentChoice::Unavailable;
    }
  }

 private:
  static ConsentChoice converse(const std::string& program, const ConsentQuestion& question, bool terminal,
                                std::string& why) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      why = "no socket for pinentry";
      return ConsentChoice::Unavailable;
    }
    Fd ours{pair[0]}, theirs{pair[1]};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
      why = "pinentry cannot be started";
      return ConsentChoice::Unavailable;
    }
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDOUT_FILENO);
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.data(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      why = "pinentry cannot be started: " + std::string(std::strerror(spawned));
      return ConsentChoice::Unavailable;
    }
    ::close(theirs.fd);
    theirs.fd = -1;

    std::vector<std::string> options;
    if (terminal) {
      if (const char* tty = ::ttyname(STDIN_FILENO)) options.push_back(std::string("ttyname=") + tty);
      if (const char* term = std::getenv("TERM")) options.push_back(std::string("ttytype=") + term);
    }
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale) locale = std::getenv("LANG");
    const ConsentTexts texts = consentTexts(question.origin, consentLanguageOf(locale ? locale : ""));
    SocketChannel channel(ours.fd);
    const ConsentChoice choice = runConsentConfirm(channel, texts, options, why);
    ::close(ours.fd);
    ours.fd = -1;
    reap(pid);
    return choice;
  }
};

}  // namespace

ConsentDialog& systemConsentDialog() {
  static PinentryConsentDialog dialog;
  return dialog;
}

}  // namespace vt
