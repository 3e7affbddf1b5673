// Linux: fork and exec, a pipe for the child's standard output, poll for
// the time limit, SIGKILL when it overruns.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/child/child_process.h"
#include "codec/utf8.h"
#include "platform/child/line_reader.h"

namespace vt::modcheck {
namespace {

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~PosixChild() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int st;
      waitpid(pid_, &st, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  ReadResult readLine(std::string& line, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (lines_.next(line)) return ReadResult::Line;
      if (fd_ < 0) return lines_.rest(line) ? ReadResult::Line : ReadResult::End;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ReadResult::Timeout;
      pollfd p{fd_, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return ReadResult::Timeout;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
        continue;
      }
      lines_.add(buf, static_cast<std::size_t>(n));
    }
  }
  void kill() override {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  int wait(std::string& how) override {
    int st = 0;
    if (pid_ <= 0) return -1;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(st)) {
      how = "exit status " + std::to_string(WEXITSTATUS(st));
      return WEXITSTATUS(st);
    }
    how = std::string("signal ") + strsignal(WTERMSIG(st));
    return 128 + WTERMSIG(st);
  }

 private:
  pid_t pid_;
  int fd_;
  LineReader lines_;
};

}  // namespace

std::unique_ptr<ChildProcess> startChild(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  return std::make_unique<PosixChild>(pid, fds[0]);
}

std::string selfExecutable() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::u16string pathArgument(const std::string& arg) { return utf8ToUtf16(arg).value_or(std::u16string()); }

}  // namespace vt::modcheck
