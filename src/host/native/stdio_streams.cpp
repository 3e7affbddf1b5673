// Standard input and output through the C runtime's streams; the platform
// sets binary mode first (platform/host_process.h). Input is unbuffered: requests carry PINs,
// and the runtime's buffer would keep the last one, unwiped, for as long as
// the host runs; unbuffered, each read goes straight into the caller's
// buffer (a wire message's wiping body).
#include <cstdio>

#include "host/native/host_platform.h"

namespace vt::native {

namespace {

class StdinSource : public ByteSource {
 public:
  std::size_t read(char* buf, std::size_t n) override { return std::fread(buf, 1, n, stdin); }
};

class StdoutSink : public ByteSink {
 public:
  bool write(const char* buf, std::size_t n) override {
    return std::fwrite(buf, 1, n, stdout) == n && std::fflush(stdout) == 0;
  }
};

struct Streams {
  Streams() {
    setBinaryStdio();
    std::setvbuf(stdin, nullptr, _IONBF, 0);  // before the first read, as it must be
  }
  StdinSource in;
  StdoutSink out;
};

Streams& streams() {
  static Streams s;
  return s;
}

}  // namespace

ByteSource& standardInput() { return streams().in; }
ByteSink& standardOutput() { return streams().out; }

}  // namespace vt::native
