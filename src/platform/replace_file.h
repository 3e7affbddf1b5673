// A file replaced whole or not at all: written beside its target as
// "<target>.new" and renamed over it, so that a reader never sees half of
// it. The target's folder is made when missing; the file is left readable
// by everyone and writable by its owner where the system has such modes.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vt {

// false with `error` set when the file could not be written; the target is
// then as it was and no ".new" file is left.
bool replaceFile(const std::filesystem::path& target, std::string_view text, std::string& error);

}  // namespace vt
