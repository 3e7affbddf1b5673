// The child side: loads the module as the control does and runs the checks
// of one group (the exports listing, one export's checks from a given one
// on, or the load-and-free loop), writing records (protocol.h).
#pragma once
#include <string>

namespace vt::modcheck {

struct ChildOptions {
  std::string group;  // "exports", "loadfree" or an export's name
  int from = 0;       // the index of the first check to run
  int threads = 4;
  int loads = 1000;
  std::string serial, dn, typeCode, request;
  std::u16string module;
};

// The child's exit status (0 when every check ran).
int runChild(const ChildOptions& options);

}  // namespace vt::modcheck
