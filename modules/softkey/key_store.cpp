#include "key_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "file_lock.h"
#include "files.h"
#include "softkey_status.h"

namespace softkey {
namespace fs = std::filesystem;

namespace {
constexpr const char* kTokenFile = "token.txt";
constexpr const char* kCommitFile = "commit.txt";
constexpr const char* kNewSuffix = ".obj.new";  // a key pair written for a commit, not yet in place
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;  // no store file is anywhere near this

std::optional<std::string> readFile(const fs::path& p) {
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return s;
}

std::vector<std::string> keyFolders(const fs::path& dir) {
  std::vector<std::string> ids;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (KeyStore::validMediaId(name) && fs::is_regular_file(it->path() / kTokenFile, ec)) ids.push_back(name);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The key locks this thread holds, by lock file: taken again, one only counts.
struct HeldLock {
  std::unique_ptr<vtmod::os::FileLock> lock;
  int depth = 0;
  int status = 0;
};
std::map<fs::path, HeldLock>& heldLocks() {
  thread_local std::map<fs::path, HeldLock> held;
  return held;
}

// Every folder of the store is the user's alone (0700 on Linux).
void makeFolders(const fs::path& folder, std::error_code& ec) {
  ec = vtmod::os::makePrivateFolders(folder) ? std::error_code() : std::make_error_code(std::errc::permission_denied);
}

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::optional<fs::path> defaultStoreRoot() { return vtmod::os::userDataFolder("softkey"); }

bool KeyStore::validMediaId(std::string_view id) {
  return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

KeyStore::KeyLock::~KeyLock() {
  if (path_.empty()) return;
  auto& held = heldLocks();
  const auto it = held.find(path_);
  if (it != held.end() && --it->second.depth == 0) held.erase(it);
}

KeyStore::KeyLock KeyStore::lockKey(const std::string& mediaId) const {
  if (!validMediaId(mediaId)) return KeyLock({}, code::kOk);
  std::error_code ec;
  // A store that is not there yet has nothing to guard; plug makes it first.
  if (!fs::is_directory(root_, ec)) return KeyLock({}, code::kOk);
  const fs::path file = root_ / ".locks" / (mediaId + ".lock");
  auto& held = heldLocks();
  if (const auto it = held.find(file); it != held.end()) {
    ++it->second.depth;
    return KeyLock(file, it->second.status);
  }
  // Lock files stay for good: one removed while another process waits on
  // it would let a third in beside the second.
  makeFolders(file.parent_path(), ec);
  std::unique_ptr<vtmod::os::FileLock> lock = vtmod::os::lockFile(file);
  if (!lock) return KeyLock({}, code::kOk);
  HeldLock& h = held[file];
  h.lock = std::move(lock);
  h.depth = 1;
  h.status = finishCommit(mediaId);
  return KeyLock(file, h.status);
}

// Run with the key's lock just taken: a journal means its change was
// committed, so every key pair it names is put in place (again, where a
// crash came between); new files without a journal were never committed.
int KeyStore::finishCommit(const std::string& mediaId) const {
  const fs::path dir = keyDir(mediaId) / "objects";
  const fs::path journal = dir / kCommitFile;
  std::error_code ec;
  if (fs::exists(journal, ec)) {
    const auto text = readFile(journal);
    ObjectCommit commit;
    if (!text || !readCommitText(*text, commit)) return code::kStoreRead;
    for (const std::string& id : commit.writes) {
      const fs::path written = dir / (id + kNewSuffix);
      if (fs::exists(written, ec) && !vtmod::os::replaceFile(written, dir / (id + ".obj"))) return code::kStoreWrite;
    }
    for (const std::string& id : commit.removes) {
      fs::remove(dir / (id + ".obj"), ec);
      if (ec) return code::kStoreWrite;
    }
    if (!fs::remove(journal, ec) || ec) return code::kStoreWrite;
  }
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (endsWith(it->path().filename().string(), kNewSuffix)) fs::remove(it->path(), ignored);
  }
  return code::kOk;
}

std::vector<std::string> KeyStore::plugged() const { return keyFolders(root_); }
std::vector<std::string> KeyStore::unplugged() const { return keyFolders(parkDir()); }

int KeyStore::plug(const std::string& mediaId, const std::string& csp) {
  if (!validMediaId(mediaId) || csp.empty() || csp.size() > 200 ||
      csp.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
    return code::kBadArgument;
  std::error_code ec;
  makeFolders(root_, ec);
  const KeyLock lock = lockKey(mediaId);
  if (fs::is_regular_file(keyDir(mediaId) / kTokenFile, ec)) return code::kOk;  // plugged already
  if (fs::is_directory(parkDir() / mediaId, ec)) {
    fs::rename(parkDir() / mediaId, keyDir(mediaId), ec);
    return ec ? code::kStoreWrite : code::kOk;
  }
  makeFolders(keyDir(mediaId) / "objects", ec);
  if (ec) return code::kStoreWrite;
  TokenState state;
  state.mediaId = mediaId;
  state.idValue = randomBytes(16);
  state.csp = csp;
  return writeToken(state);
}

int KeyStore::unplug(const std::string& mediaId) {
  std::error_code ec;
  if (!validMediaId(mediaId)) return code::kNoKey;
  const KeyLock lock = lockKey(mediaId);
  if (!fs::is_directory(keyDir(mediaId), ec)) return code::kNoKey;
  makeFolders(parkDir(), ec);
  fs::remove_all(parkDir() / mediaId, ec);
  fs::rename(keyDir(mediaId), parkDir() / mediaId, ec);
  return ec ? code::kStoreWrite : code::kOk;
}

int KeyStore::wipe(const std::string& mediaId) {
  std::error_code ec;
  if (!validMediaId(mediaId)) return code::kNoKey;
  const KeyLock lock = lockKey(mediaId);
  bool found = false;
  for (const fs::path& p : {keyDir(mediaId), parkDir() / mediaId}) {
    if (!fs::exists(p, ec)) continue;
    found = true;
    fs::remove_all(p, ec);
    if (ec) return code::kStoreWrite;
  }
  return found ? code::kOk : code::kNoKey;
}

int KeyStore::readToken(const std::string& mediaId, TokenState& state) const {
  std::error_code ec;
  if (!validMediaId(mediaId)) return code::kNoKey;
  const KeyLock lock = lockKey(mediaId);
  if (!fs::is_regular_file(keyDir(mediaId) / kTokenFile, ec)) return code::kNoKey;
  const auto text = readFile(keyDir(mediaId) / kTokenFile);
  if (!text || !readTokenText(*text, mediaId, state)) return code::kStoreRead;
  return code::kOk;
}

int KeyStore::writeToken(const TokenState& s) {
  const KeyLock lock = lockKey(s.mediaId);
  std::string text;
  try {
    text = tokenText(s);
  } catch (const std::invalid_argument&) {
    return code::kStoreWrite;
  }
  return vtmod::os::writeFileAtomically(keyDir(s.mediaId) / kTokenFile, text) ? code::kOk : code::kStoreWrite;
}

int KeyStore::readObjects(const std::string& mediaId, std::vector<KeyObject>& objects) const {
  std::error_code ec;
  if (!validMediaId(mediaId)) return code::kNoKey;
  const KeyLock lock = lockKey(mediaId);
  if (!fs::is_regular_file(keyDir(mediaId) / kTokenFile, ec)) return code::kNoKey;
  if (lock.status() != code::kOk) return code::kStoreRead;  // the key pairs are half way between two sets
  std::vector<KeyObject> out;
  for (fs::directory_iterator it(keyDir(mediaId) / "objects", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // Leftovers of an interrupted write (".tmp-...", ".obj.new") are not objects.
    if (p.extension() != ".obj") continue;
    KeyObject o;
    const auto text = readFile(p);
    if (!text || !readObjectText(*text, p.stem().string(), o)) return code::kStoreRead;
    out.push_back(std::move(o));
  }
  if (ec && ec != std::errc::no_such_file_or_directory) return code::kStoreRead;
  std::sort(out.begin(), out.end(), [](const KeyObject& a, const KeyObject& b) {
    return a.seq != b.seq ? a.seq < b.seq : a.id < b.id;
  });
  objects = std::move(out);
  return code::kOk;
}

int KeyStore::writeObject(const std::string& mediaId, const KeyObject& o) {
  return commitObjects(mediaId, {o}, {});
}

int KeyStore::removeObject(const std::string& mediaId, const std::string& id) {
  return commitObjects(mediaId, {}, {id});
}

int KeyStore::removeAllObjects(const std::string& mediaId) {
  const KeyLock lock = lockKey(mediaId);
  std::error_code ec;
  if (lock.status() == code::kOk) {  // every key pair goes at once
    std::vector<std::string> ids;
    for (fs::directory_iterator it(keyDir(mediaId) / "objects", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".obj" && isObjectId(it->path().stem().string()))
        ids.push_back(it->path().stem().string());
    if (const int c = commitObjects(mediaId, {}, ids); c != code::kOk) return c;
  }
  // Whatever else is left goes too (files no key pair is made of, a journal
  // that cannot be read or finished): the key starts over.
  fs::remove_all(keyDir(mediaId) / "objects", ec);
  if (ec) return code::kStoreWrite;
  makeFolders(keyDir(mediaId) / "objects", ec);
  if (ec) return code::kStoreWrite;
  if (lock.held()) heldLocks()[lock.path_].status = code::kOk;
  return code::kOk;
}

int KeyStore::commitObjects(const std::string& mediaId, const std::vector<KeyObject>& writes,
                            const std::vector<std::string>& removes) {
  if (!validMediaId(mediaId)) return code::kNoKey;
  const KeyLock lock = lockKey(mediaId);
  if (!lock.held() || lock.status() != code::kOk) return code::kStoreWrite;
  if (writes.empty() && removes.empty()) return code::kOk;
  ObjectCommit commit;
  for (const KeyObject& o : writes) commit.writes.push_back(o.id);
  commit.removes = removes;
  // Every text is made before any file is touched: a value that could not
  // be written, or read back, refuses the whole change.
  std::vector<std::string> texts;
  std::string journal;
  try {
    for (const KeyObject& o : writes) texts.push_back(objectText(o));
    journal = commitText(commit);  // refuses an ID that is not one
  } catch (const std::invalid_argument&) {
    return code::kStoreWrite;
  }
  const fs::path dir = keyDir(mediaId) / "objects";
  std::error_code ec;
  makeFolders(dir, ec);
  if (writes.size() == 1 && removes.empty())  // one file: its own replacement is all or none
    return vtmod::os::writeFileAtomically(dir / (writes[0].id + ".obj"), texts[0]) ? code::kOk : code::kStoreWrite;
  const auto dropWritten = [&] {
    for (const KeyObject& o : writes) fs::remove(dir / (o.id + kNewSuffix), ec);
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (!vtmod::os::writeFileAtomically(dir / (writes[i].id + kNewSuffix), texts[i])) {
      dropWritten();
      return code::kStoreWrite;
    }
    step("object written");
  }
  // The commit: from here on the change is made, by this call or by
  // whoever next takes the lock.
  if (!vtmod::os::writeFileAtomically(dir / kCommitFile, journal)) {
    dropWritten();
    return code::kStoreWrite;
  }
  step("journal written");
  for (const KeyObject& o : writes) {
    if (!vtmod::os::replaceFile(dir / (o.id + kNewSuffix), dir / (o.id + ".obj"))) return code::kStoreWrite;
    step("object replaced");
  }
  for (const std::string& id : removes) {
    fs::remove(dir / (id + ".obj"), ec);
    if (ec) return code::kStoreWrite;
    step("object removed");
  }
  if (!fs::remove(dir / kCommitFile, ec) || ec) return code::kStoreWrite;
  step("journal removed");
  return code::kOk;
}

}  // namespace softkey
