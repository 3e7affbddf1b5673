// Native messaging's wire messages: each is a 32-bit length in the machine's
// byte order, then that many bytes of UTF-8 JSON. Pure: the bytes come from
// and go to streams the caller hands in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace vt::native {

// The most a browser accepts from a host in one message (1 MiB); the host
// holds requests to the same bound, since a browser may send far more.
inline constexpr uint32_t kMaxMessageBytes = 1024 * 1024;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buf; 0 only at the end of input (or on a read error).
  virtual std::size_t read(char* buf, std::size_t n) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All n bytes, flushed; false when they could not be written.
  virtual bool write(const char* buf, std::size_t n) = 0;
};

enum class ReadStatus {
  Message,   // body holds the whole message
  End,       // input ended cleanly before a length
  Truncated, // input ended inside a length or a body
  TooLarge,  // the length is above kMaxMessageBytes; the body was read and dropped
};

struct WireMessage {
  ReadStatus status = ReadStatus::End;
  uint32_t length = 0;  // the length prefix, when one was read whole
  // The message (Message), or its first kHeadBytes (TooLarge), so that an
  // oversized request can still be answered by its id. Requests carry PINs:
  // the buffer is wiped when it goes.
  SecretText body;
};

// How much of an oversized message is kept to find its id.
inline constexpr std::size_t kHeadBytes = 64;

// Reads one wire message. Never reads past the length it was given, never
// holds more than kMaxMessageBytes of one message. Throws std::bad_alloc only.
WireMessage readWireMessage(ByteSource& in);

// The length prefix and the message, as one block of bytes.
std::string encodeWireMessage(std::string_view message);

}  // namespace vt::native
