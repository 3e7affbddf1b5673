#include "host/native/wire_message.h"

#include <cstring>

namespace vt::native {

namespace {

// Fills n bytes; false when the input ends first.
bool readExactly(ByteSource& in, char* buf, std::size_t n) {
  while (n > 0) {
    std::size_t got = in.read(buf, n);
    if (got == 0 || got > n) return false;
    buf += got;
    n -= got;
  }
  return true;
}

}  // namespace

WireMessage readWireMessage(ByteSource& in) {
  WireMessage f;
  char prefix[4];
  std::size_t have = 0;
  while (have < sizeof prefix) {
    std::size_t got = in.read(prefix + have, sizeof prefix - have);
    if (got == 0 || got > sizeof prefix - have) {
      f.status = have == 0 ? ReadStatus::End : ReadStatus::Truncated;
      return f;
    }
    have += got;
  }
  std::memcpy(&f.length, prefix, sizeof f.length);  // native byte order

  if (f.length > kMaxMessageBytes) {
    // Read and drop the body in small pieces, keeping its head.
    f.body.resize(kHeadBytes);
    if (!readExactly(in, f.body.data(), kHeadBytes)) {
      f.status = ReadStatus::Truncated;
      f.body.clear();
      return f;
    }
    char chunk[4096];
    uint32_t left = f.length - static_cast<uint32_t>(kHeadBytes);
    while (left > 0) {
      std::size_t n = left < sizeof chunk ? left : sizeof chunk;
      if (!readExactly(in, chunk, n)) {
        f.status = ReadStatus::Truncated;
        f.body.clear();
        OPENSSL_cleanse(chunk, sizeof chunk);
        return f;
      }
      left -= static_cast<uint32_t>(n);
    }
    OPENSSL_cleanse(chunk, sizeof chunk);
    f.status = ReadStatus::TooLarge;
    return f;
  }

  f.body.resize(f.length);
  if (!readExactly(in, f.body.data(), f.length)) {
    f.status = ReadStatus::Truncated;
    f.body.resize(0);
    return f;
  }
  f.status = ReadStatus::Message;
  return f;
}

std::string encodeWireMessage(std::string_view message) {
  uint32_t length = static_cast<uint32_t>(message.size());
  std::string out(sizeof length + message.size(), '\0');
  std::memcpy(out.data(), &length, sizeof length);
  // A view of nothing may have a null data(), which memcpy must never get.
  if (!message.empty()) std::memcpy(out.data() + sizeof length, message.data(), message.size());
  return out;
}

}  // namespace vt::native
