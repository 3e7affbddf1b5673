// The host program's heap wipes every block before it is freed: requests
// carry PINs, and the JSON library's own buffers (its token text, which
// grows by reallocation) are freed inside the library, out of our reach.
// The host handles one small message at a time, so the wiping costs
// nothing that counts. Linked into vartok-host (wiping_heap_*.cpp replace
// the global operator new and delete); the size of a block comes from the
// C library (wiping_heap_posix.cpp, wiping_heap_win.cpp).
#pragma once
#include <cstddef>

namespace vt::native {

// The usable size of a block from malloc.
std::size_t heapBlockSize(void* block) noexcept;

}  // namespace vt::native
