// The host program's heap wipes every block before it is freed: requests
// carry PINs, and the JSON library's own buffers (its token text, which
// grows by reallocation) are freed inside the library, out of our reach.
// The host handles one small message at a time, so the wiping costs
// nothing that counts. Linked into vartok-host (these replace the global
// operator new and delete); the size of a block comes from the C library
// (platform/heap_block.h).
#include <openssl/crypto.h>

#include <cstdlib>
#include <new>

#include "platform/heap_block.h"

// Plain new and delete over malloc and free, with the block wiped on the
// way out. The aligned forms keep the library's own (the host makes no
// over-aligned objects).
void* operator new(std::size_t n) {
  if (n == 0) n = 1;
  for (;;) {
    if (void* p = std::malloc(n)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }

void operator delete(void* p) noexcept {
  if (!p) return;
  OPENSSL_cleanse(p, vt::heapBlockSize(p));
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
