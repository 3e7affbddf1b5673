// A native messaging host started as a browser starts it: its standard
// input and output are pipes; each message is a 32-bit length in the
// machine's byte order, then the JSON.  POSIX (the benchmarks run natively).
#pragma once
#include <string>
#include <sys/types.h>

namespace vt::bench {

class HostPipe {
 public:
  // Starts `program` with VARTOK_CONFIG=`config` (the key types) and
  // VARTOK_MACHINE_CONFIG=`machineConfig` (the policy, a file as the
  // machine's must be); running() says whether it did.
  HostPipe(const std::string& program, const std::string& config, const std::string& machineConfig);
  ~HostPipe();  // closes its input (the host ends) and waits for it
  HostPipe(const HostPipe&) = delete;
  HostPipe& operator=(const HostPipe&) = delete;

  bool running() const { return pid_ > 0; }
  // One message out, one answer in; false when the host is gone or sent
  // a wire message that cannot be read.
  bool roundTrip(const std::string& message, std::string& answer);

 private:
  pid_t pid_ = -1;
  int toHost_ = -1;
  int fromHost_ = -1;
};

}  // namespace vt::bench
