// An output buffer placed flush against a page the process may not touch:
// a write of even one byte past the size offered faults at once, and the
// fault trap names the offset. Buffers in use are listed where the trap
// finds them without locking.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt::modcheck {

class GuardedBuffer {
 public:
  // `bytes` (0 too: then any write faults) filled with `fill`.
  GuardedBuffer(std::size_t bytes, std::uint8_t fill);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  bool ok() const { return data_ != nullptr; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return bytes_; }

 private:
  void* base_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t bytes_ = 0;
  int slot_ = -1;
};

// For the fault trap: if `address` lies in the guard page of a buffer in
// use, the offset from that buffer's start and its size.
bool guardedFault(std::uintptr_t address, std::size_t& offset, std::size_t& bytes) noexcept;

namespace guards {
// The OS part: a mapping of `pages` pages whose last one allows no access.
std::size_t pageSize() noexcept;
void* mapWithGuard(std::size_t pages) noexcept;
void unmap(void* base, std::size_t mapped) noexcept;
}  // namespace guards

}  // namespace vt::modcheck
