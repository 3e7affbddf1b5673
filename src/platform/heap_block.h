// The usable size of a block from malloc, from the C library: the native
// messaging host's heap wipes a block whole before it frees it.
#pragma once
#include <cstddef>

namespace vt {

std::size_t heapBlockSize(void* block) noexcept;  // heap_block_posix.cpp, heap_block_win.cpp

}  // namespace vt
