// A native messaging host started as a browser on Windows starts it:
// CreateProcessW with pipes for its standard input and output and the
// calling extension's origin as its argument; each message is a 32-bit
// length in the machine's byte order, then the JSON.  The benchmark's only
// OS calls besides the registry's.
#pragma once
#include <string>

namespace vt::bench {

// What the host does before its first request, for the direct calls to
// run as the host runs them: COM for the calling thread (the error
// information members raise).
void initializeLikeTheHost();

class HostProcess {
 public:
  // Starts `program`; running() says whether it did.
  explicit HostProcess(const std::wstring& program);
  ~HostProcess();  // closes its input (the host ends) and waits for it
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool running() const { return process_ != nullptr; }
  // One message out, one answer in; false when the host is gone or sent
  // a wire message that cannot be read.
  bool roundTrip(const std::string& message, std::string& answer);
  // Closes the host's input and waits for it to end; its exit code, or -1
  // when it did not end within a minute (it is then killed).
  long finish();

 private:
  void* process_ = nullptr;
  void* toHost_ = nullptr;
  void* fromHost_ = nullptr;
};

}  // namespace vt::bench
