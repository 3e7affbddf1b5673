#include "host_pipe.h"

#include <cstdint>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/native/extension_ids.h"
#include "host_wire_round_trip.h"

extern char** environ;

namespace vt::bench {
namespace {

// Reads or writes (io) until all n bytes are through; false at an error or
// the end of the pipe.
template <class Byte, class Io>
bool whole(Io io, int fd, Byte* p, std::size_t n) {
  while (n) {
    const ssize_t done = io(fd, p, n);
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool writeAll(int fd, const char* p, std::size_t n) { return whole(::write, fd, p, n); }
bool readAll(int fd, char* p, std::size_t n) { return whole(::read, fd, p, n); }

}  // namespace

HostPipe::HostPipe(const std::string& program, const std::string& config, const std::string& machineConfig) {
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> env{"VARTOK_CONFIG=" + config, "VARTOK_MACHINE_CONFIG=" + machineConfig};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VARTOK_CONFIG=", 14) != 0 && std::strncmp(*e, "VARTOK_MACHINE_CONFIG=", 22) != 0)
      env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  std::string caller = std::string("chrome-extension://") + native::kChromiumExtensionId + "/";  // as Chromium starts it
  char* argv[] = {arg0.data(), caller.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return;
  }
  pid_ = pid;
  toHost_ = in[1];
  fromHost_ = out[0];
}

HostPipe::~HostPipe() {
  if (toHost_ >= 0) close(toHost_);
  if (fromHost_ >= 0) close(fromHost_);
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

bool HostPipe::roundTrip(const std::string& message, std::string& answer) {
  if (!running()) return false;
  return wireRoundTrip([this](const char* p, std::size_t n) { return writeAll(toHost_, p, n); },
                         [this](char* p, std::size_t n) { return readAll(fromHost_, p, n); }, message, answer);
}

}  // namespace vt::bench
