// The environment settings a module reads: its PIN settings for scripts,
// its store folder, the prompt's program and language. Nothing else in the
// modules reads the environment.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/secret.h"

namespace vtmod::os {

// An environment variable as 8-bit text (the ANSI code page on Windows, the
// form the control hands a module its texts), read straight into the wiping
// type: the PIN settings come through here. Nothing when it is not set.
std::optional<vt::SecretText> environmentSecret(const char* name);

// An environment variable as text (8-bit on Linux, UTF-8 from the wide
// value on Windows). Nothing when it is not set or empty.
std::optional<std::string> environmentText(const char* name);

// An environment variable as a path (read wide on Windows). Nothing when it
// is not set or empty.
std::optional<std::filesystem::path> environmentPath(const char* name);

}  // namespace vtmod::os
