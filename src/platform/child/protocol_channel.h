// The child's records go to the tool through a channel of their own: the
// standard output the tool reads is moved aside before the module is
// loaded, and the module's own standard output goes to standard error, so
// that nothing a module prints can pass for a record or split one.
#pragma once
#include <cstddef>

namespace vt::modcheck {

// In the child, before the module is loaded.
void takeProtocolChannel() noexcept;
// One whole write; safe in a fault handler.
void writeProtocol(const char* data, std::size_t n) noexcept;

}  // namespace vt::modcheck
