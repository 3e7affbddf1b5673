#include "platform/pinentry_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vt {

namespace {

// A person needs time to find the key and type, or to read and decide; a
// program that says nothing for this long is taken as gone.
constexpr int kReplyTimeoutMs = 300 * 1000;
// No Assuan line is longer (the protocol's own limit is 1,000 bytes).
constexpr std::size_t kMaxLine = 1000;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::unique_ptr<PinentryProcess> PinentryProcess::start(const std::string& program, std::string& why) {
  if (program.empty() || program.front() != '/' || ::access(program.c_str(), X_OK) != 0) {
    why = "no pinentry program at " + program;
    return nullptr;
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    why = "no socket for pinentry";
    return nullptr;
  }
  Fd ours{pair[0]}, theirs{pair[1]};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    why = "pinentry cannot be started";
    return nullptr;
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
    return nullptr;
  }
  std::unique_ptr<PinentryProcess> p(new PinentryProcess(ours.fd, pid));
  ours.fd = -1;
  return p;
}

PinentryProcess::~PinentryProcess() {
  ::close(fd_);
  // Waits briefly for the program to end after BYE, then ends it.
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) return;
    ::usleep(10 * 1000);
  }
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool PinentryProcess::writeLine(std::string_view line) {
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

bool PinentryProcess::readLine(std::string_view& line) {
  if (handedOut_) {
    SecretText rest(buffer_.data() + handedOut_, buffer_.size() - handedOut_);
    buffer_ = std::move(rest);  // the old storage, with the line, is wiped as it goes
    handedOut_ = 0;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  for (;;) {
    // A line already buffered is handed out first.
    for (std::size_t i = 0; i < buffer_.size(); ++i)
      if (buffer_.data()[i] == '\n') {
        line = std::string_view(buffer_.data(), i);
        handedOut_ = i + 1;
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

std::vector<std::string> pinentryTerminalOptions() {
  std::vector<std::string> options;
  if (::isatty(STDIN_FILENO)) {
    if (const char* tty = ::ttyname(STDIN_FILENO)) options.push_back(std::string("ttyname=") + tty);
    if (const char* term = std::getenv("TERM")) options.push_back(std::string("ttytype=") + term);
  }
  return options;
}

std::string pinentryMessagesLocale() {
  const char* locale = std::getenv("LC_ALL");
  if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
  if (!locale || !*locale) locale = std::getenv("LANG");
  return locale ? locale : "";
}

}  // namespace vt
