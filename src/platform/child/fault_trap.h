// In the child that makes the calls: a fault ends the child with one line
// on its standard output that names it, so that the tool reports it and
// goes on. A write into a guard page: "F\tguard\t<offset>\t<bytes>", exit 3.
// Any other crash: "F\tcrash\t<what>", exit 4.
#pragma once
#include <cstddef>

namespace vt::modcheck {

constexpr int kExitGuard = 3;
constexpr int kExitCrash = 4;

void installFaultTrap() noexcept;

// The line a fault leaves, built without allocating.
std::size_t faultLine(char* out, std::size_t room, const char* kind, const char* what, std::size_t offset,
                      std::size_t bytes) noexcept;

}  // namespace vt::modcheck
