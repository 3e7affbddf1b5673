#include <malloc.h>

#include "platform/heap_block.h"

namespace vt {

std::size_t heapBlockSize(void* block) noexcept { return _msize(block); }

}  // namespace vt
