/*
 * Places each buffer so that it ends where a no-access page begins, and lists that page's address
 * in a fixed table. The constructor maps and registers, and the destructor undoes both. After a
 * fault, guardedFault searches the table using only atomic loads, so a handler can call it.
 */
#include "platform/child/guarded_buffer.h"

#include <atomic>
#include <cstring>

namespace vt::modcheck {
namespace {

// Threads at once each hold a few buffers.
constexpr int kSlots = 256;
struct Slot {
  std::atomic<std::uintptr_t> guard{0};  // start of the guard page, 0 when free
  std::atomic<std::size_t> bytes{0};
  std::atomic<std::size_t> pageBytes{0};
};
Slot slots[kSlots];

int takeSlot(std::uintptr_t guard, std::size_t bytes, std::size_t pageBytes) {
  for (int i = 0; i < kSlots; ++i) {
    std::uintptr_t expected = 0;
    slots[i].bytes.store(bytes);
    slots[i].pageBytes.store(pageBytes);
    if (slots[i].guard.compare_exchange_strong(expected, guard)) return i;
  }
  // The buffer still works without a slot, but guardedFault cannot recognise its guard page.
  return -1;
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t bytes, std::uint8_t fill) : bytes_(bytes) {
  const std::size_t page = guards::pageSize();
  // Rounds up: 5000 bytes with 4096-byte pages take 2 data pages, and 0 bytes take none, leaving
  // only the guard.
  const std::size_t dataPages = (bytes + page - 1) / page;
  base_ = guards::mapWithGuard(dataPages + 1);
  if (!base_) return;
  mapped_ = (dataPages + 1) * page;
  std::uint8_t* guard = static_cast<std::uint8_t*>(base_) + dataPages * page;
  data_ = guard - bytes;
  std::memset(data_, fill, bytes);
  slot_ = takeSlot(reinterpret_cast<std::uintptr_t>(guard), bytes, page);
}

GuardedBuffer::~GuardedBuffer() {
  // Freed before unmapping, so that a later mapping at this address is not taken for this guard.
  if (slot_ >= 0) slots[slot_].guard.store(0);
  if (base_) guards::unmap(base_, mapped_);
}

bool guardedFault(std::uintptr_t address, std::size_t& offset, std::size_t& bytes) noexcept {
  for (Slot& s : slots) {
    const std::uintptr_t g = s.guard.load();
    if (g && address >= g && address < g + s.pageBytes.load()) {
      bytes = s.bytes.load();
      // The data starts `bytes` below the guard: with 100 bytes, address g + 4 gives offset 104.
      offset = static_cast<std::size_t>(address - g) + bytes;
      return true;
    }
  }
  return false;
}

}  // namespace vt::modcheck
