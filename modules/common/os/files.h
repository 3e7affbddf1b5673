// The files a module keeps: the user's own folder for them, folders only
// the user may enter, and files replaced in one step.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace vtmod::os {

// The per-user folder of this product's part `part` (e.g. "softkey"):
// %LOCALAPPDATA%\Vartok\<part> (else %USERPROFILE%\AppData\Local\Vartok\<part>)
// on Windows, $XDG_DATA_HOME/vartok/<part> (else
// ~/.local/share/vartok/<part>) on Linux. Nothing when the user's folder is
// not known (not set, or not absolute): what a module keeps is never put
// where others could reach it.
std::optional<std::filesystem::path> userDataFolder(std::string_view part);

// Makes `folder` and any missing folder above it, each readable and
// writable by the user alone (0700 on Linux; on Windows they take the
// user's own folder's permissions). True when `folder` is there afterwards.
bool makePrivateFolders(const std::filesystem::path& folder);

// Writes `bytes` to a new file beside `target`, flushes it to disk and
// renames it over `target` in one step, so that a reader sees either the
// old file or the new one. False on any failure; `target` is then untouched.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Renames `from` over `to` in one step, replacing it, and flushes the
// folder's entry to disk. False on failure, both then as they were.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// A name for the new file beside `target` that writeFileAtomically writes
// first: `target` with ".tmp-" and 12 random hex digits. Throws
// std::runtime_error when no random bytes can be had.
std::filesystem::path temporaryBeside(const std::filesystem::path& target);

}  // namespace vtmod::os
