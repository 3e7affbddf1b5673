// One native message out and its answer in, as the host's own wire messages
// (host/native/wire_message.h), over a pipe's whole-write and whole-read
// steps, whatever the system's pipes.
#pragma once
#include <cstddef>
#include <string>

#include "host/native/wire_message.h"

namespace vt::bench {

// False when a step fails or the answer is not one whole message a browser
// takes (at most kMaxMessageBytes).
template <class WriteAll, class ReadAll>
bool wireRoundTrip(WriteAll writeAll, ReadAll readAll, const std::string& message, std::string& answer) {
  const std::string wire = native::encodeWireMessage(message);
  if (!writeAll(wire.data(), wire.size())) return false;
  // readWireMessage asks for exactly what it still needs, so a whole read of n
  // bytes never waits for more than the host sends.
  struct PipeSource final : native::ByteSource {
    ReadAll& readAll;
    explicit PipeSource(ReadAll& r) : readAll(r) {}
    std::size_t read(char* buf, std::size_t n) override { return readAll(buf, n) ? n : 0; }
  } source(readAll);
  const native::WireMessage f = native::readWireMessage(source);
  if (f.status != native::ReadStatus::Message) return false;
  answer.assign(f.body.data(), f.body.size());
  return true;
}

}  // namespace vt::bench
