// The store: one folder per user, one sub-folder per plugged-in key named
// by its media ID, holding the key's state (token.txt) and one file per
// key pair (objects/<id>.obj, the certificate in the same file once it is
// written). Keys that are unplugged wait in .unplugged/<media ID>.
//
// Each file is replaced whole and atomically, so a failure or a crash
// leaves every file either as it was or as it was meant to be. A change of
// several key pairs at once (commitObjects) is all or none: the new files
// are written beside the old ones, a journal (objects/commit.txt) naming
// them is the one step that commits the change, and whoever next takes the
// key's lock finishes a change that a crash interrupted, or drops one that
// never reached its journal.
//
// Every process and thread works on a key under the key's lock
// (.locks/<media ID>.lock beside the keys): each method takes it, and an
// operation that reads, decides and writes holds it throughout (lockKey).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "store_records.h"

namespace softkey {

// The per-user store folder: %LOCALAPPDATA%\Vartok\softkey on Windows,
// $XDG_DATA_HOME/vartok/softkey (or ~/.local/share/vartok/softkey) on Linux.
// Nothing when the user's folder is not known (no HOME, or one that is not
// absolute): the keys are never put where others could reach them.
std::optional<std::filesystem::path> defaultStoreRoot();

constexpr const char* kDefaultCspName = "Vartok Soft Key CSP";

class KeyStore {
 public:
  explicit KeyStore(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  // 1 to 32 characters of A-Z, a-z, 0-9, '_' and '-'.
  static bool validMediaId(std::string_view id);

  // A key's lock, held until this goes. Taken again by the same thread it
  // only counts (methods take it inside an operation that holds it); other
  // threads and processes wait. The first taking finishes or drops a change
  // a crash interrupted.
  class KeyLock {
   public:
    KeyLock(KeyLock&& other) noexcept : path_(std::move(other.path_)), status_(other.status_) { other.path_.clear(); }
    KeyLock& operator=(KeyLock&&) = delete;
    ~KeyLock();
    // Whether the lock is held: not for a malformed media ID, nor where
    // the lock file cannot be made (a store on read-only media, which no
    // one can change either: reading goes on without it).
    bool held() const { return !path_.empty(); }
    // 0, or what finishing an interrupted change met: -302 (its journal
    // is corrupt) or -352 (it could not be finished).
    int status() const { return status_; }

   private:
    friend class KeyStore;
    KeyLock(std::filesystem::path path, int status) : path_(std::move(path)), status_(status) {}
    std::filesystem::path path_;  // the lock file; empty when not held
    int status_;
  };
  KeyLock lockKey(const std::string& mediaId) const;

  // The media IDs of the plugged-in keys, sorted.
  std::vector<std::string> plugged() const;
  std::vector<std::string> unplugged() const;

  // Plugs a key in: an unplugged one comes back as it was, an unknown one is
  // made empty (no PIN) with the CSP name given. 0, -1102 or -352.
  int plug(const std::string& mediaId, const std::string& csp);
  int unplug(const std::string& mediaId);  // 0, -101, -352
  int wipe(const std::string& mediaId);    // destroys the key, plugged or not: 0, -101, -352

  // 0, -101 (no such plugged key), -302 (corrupt).
  int readToken(const std::string& mediaId, TokenState& state) const;
  int writeToken(const TokenState& state);  // 0, -352
  // All key pairs in creation order: 0, -101, -302 (any file corrupt).
  int readObjects(const std::string& mediaId, std::vector<KeyObject>& objects) const;
  int writeObject(const std::string& mediaId, const KeyObject& object);  // 0, -352
  int removeObject(const std::string& mediaId, const std::string& id);   // 0, -352
  int removeAllObjects(const std::string& mediaId);                      // 0, -352
  // Writes `writes` and removes the key pairs named `removes`, all or none:
  // 0, or -352 with the key pairs as they were (or, when only the last
  // steps failed, as they were meant to be once the lock is next taken).
  int commitObjects(const std::string& mediaId, const std::vector<KeyObject>& writes,
                    const std::vector<std::string>& removes);

  // Called at each step of a commit with the step's name ("object written",
  // "journal written", "object replaced", "object removed", "journal
  // removed"): tests stop a writer there.
  std::function<void(const char* step)> onCommitStep;

 private:
  std::filesystem::path keyDir(const std::string& mediaId) const { return root_ / mediaId; }
  std::filesystem::path parkDir() const { return root_ / ".unplugged"; }
  int finishCommit(const std::string& mediaId) const;
  void step(const char* name) const {
    if (onCommitStep) onCommitStep(name);
  }
  std::filesystem::path root_;
};

}  // namespace softkey
