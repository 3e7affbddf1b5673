// Linux: the entries of /proc/self/fd and the resident pages of
// /proc/self/statm.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>

#include "platform/child/process_usage.h"

namespace vt::modcheck {

ProcessUsage processUsage() noexcept {
  ProcessUsage u;
  if (DIR* d = opendir("/proc/self/fd")) {
    long n = 0;
    while (readdir(d)) ++n;
    closedir(d);
    u.handles = n - 3;  // ".", ".." and the listing's own
  }
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    long size = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) == 2) u.memoryKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    std::fclose(f);
  }
  return u;
}

const char* handlesName() noexcept { return "file descriptors"; }

}  // namespace vt::modcheck
