// What the process holds, for seeing what a module leaves behind when it
// is loaded and freed again.
#pragma once

namespace vt::modcheck {

struct ProcessUsage {
  long handles = -1;    // Linux: open file descriptors; Windows: handles (-1: not counted here)
  long memoryKiB = -1;  // Linux: resident set; Windows: private committed memory
};

ProcessUsage processUsage() noexcept;
const char* handlesName() noexcept;  // "file descriptors" or "handles"

}  // namespace vt::modcheck
