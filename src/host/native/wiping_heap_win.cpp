#include <malloc.h>

#include "host/native/wiping_heap.h"

namespace vt::native {

std::size_t heapBlockSize(void* block) noexcept { return _msize(block); }

}  // namespace vt::native
