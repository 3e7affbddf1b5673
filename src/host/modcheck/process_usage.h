// What the process holds, for seeing what a module leaves behind when it
// is loaded and freed again.
#pragma once

namespace vt::modcheck {

struct ProcessUsage {
  long handles = -1;    // Linux: open file descriptors; Windows: handles
  long memoryKiB = -1;  // Linux: resident set; Windows: private bytes
};

ProcessUsage processUsage() noexcept;
const char* handlesName() noexcept;  // "file descriptors" or "handles"

}  // namespace vt::modcheck
