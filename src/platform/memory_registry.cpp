#include "platform/memory_registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

namespace vt {

namespace {
// Names compare without regard to ASCII case (a-z is A-Z; nothing else folds).
char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
std::u16string foldedCopy(std::u16string_view name) {
  std::u16string f(name);
  for (char16_t& c : f) c = fold(c);
  return f;
}
// `name` against a name folded when it was stored: only the asked side folds.
bool matchesFolded(std::u16string_view stored, std::u16string_view name) {
  if (stored.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (stored[i] != fold(name[i])) return false;
  return true;
}
// Hash and compare of names as folded, over views: a lookup by name makes
// no folded copy of it.
struct FoldedHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const noexcept {
    std::size_t h = 1469598103934665603ull & static_cast<std::size_t>(-1);
    for (char16_t c : name) h = (h ^ fold(c)) * (sizeof(std::size_t) == 8 ? 1099511628211ull : 16777619u);
    return h;
  }
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
             return fold(x) == fold(y);
           });
  }
};
}  // namespace

struct MemoryRegistry::Shared {
  std::recursive_mutex lock;
  std::atomic<bool> sealed[2] = {false, false};
  bool isSealed(int slot) const { return sealed[slot].load(std::memory_order_acquire); }
};

struct MemoryRegistry::Node : std::enable_shared_from_this<MemoryRegistry::Node> {
  struct Value {
    std::u16string name;
    std::u16string folded;  // folded once, when stored
    RegType type;
    std::vector<uint8_t> data;
  };
  static constexpr std::size_t kFewChildren = 8;
  std::u16string name;
  std::u16string folded;  // folded once, when added
  // Subkeys in insertion order (what enumSubkey walks), and the same by
  // folded name, so that opening one of n subkeys does not cost n compares.
  std::vector<std::shared_ptr<Node>> children;
  std::unordered_map<std::u16string, std::shared_ptr<Node>, FoldedHash, FoldedEqual> byName;
  std::vector<Value> values;
  bool deleted = false;

  // The child of that name, or null; takes no reference (the caller holds
  // the registry's lock, or the hive is sealed).
  Node* childNode(std::u16string_view n) const {
    // A handful of subkeys (most keys on a path) compare faster than they hash.
    if (children.size() <= kFewChildren) {
      for (const auto& c : children)
        if (matchesFolded(c->folded, n)) return c.get();
      return nullptr;
    }
    auto it = byName.find(n);
    return it == byName.end() ? nullptr : it->second.get();
  }
  std::shared_ptr<Node> child(std::u16string_view n) const {
    auto it = byName.find(n);
    return it == byName.end() ? nullptr : it->second;
  }
  std::shared_ptr<Node> addChild(std::u16string_view n) {
    auto c = std::make_shared<Node>();
    c->name = n;
    c->folded = foldedCopy(n);
    byName.emplace(c->folded, c);
    children.push_back(c);
    return c;
  }
  void removeChild(const std::shared_ptr<Node>& c) {
    byName.erase(c->name);
    children.erase(std::find(children.begin(), children.end(), c));
  }
  // A key holds a handful of values: a linear search is the cheapest.
  const Value* value(std::u16string_view n) const {
    for (const Value& v : values)
      if (matchesFolded(v.folded, n)) return &v;
    return nullptr;
  }
  Value* value(std::u16string_view n) { return const_cast<Value*>(std::as_const(*this).value(n)); }
};

namespace {
using Node = MemoryRegistry::Node;
using Shared = MemoryRegistry::Shared;

std::vector<std::u16string_view> splitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

void markDeleted(Node& n) {
  n.deleted = true;
  for (auto& c : n.children) markDeleted(*c);
}

// Walks `path`'s parts in place from `node`: an open copies no part of it.
// With `create`, missing keys are added unless `readOnly` (kRegAccessDenied).
template <class N>
N* walk(N* node, std::u16string_view path, bool create, bool readOnly, RegStatus& status) {
  std::size_t start = 0;
  while (node && start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) {
      const std::u16string_view part = path.substr(start, end - start);
      N* next = node->childNode(part);
      if (!next) {
        if constexpr (!std::is_const_v<N>) {
          if (create && !readOnly) next = node->addChild(part).get();
        }
        if (!next) {
          status = create ? kRegAccessDenied : kRegNotFound;
          return nullptr;
        }
      }
      node = next;
    }
    start = end + 1;
  }
  return node;
}

class MemoryKey : public RegKey {
 public:
  MemoryKey(std::shared_ptr<Node> node, std::shared_ptr<Shared> shared, int slot, bool writable)
      : node_(std::move(node)), shared_(std::move(shared)), slot_(slot), writable_(writable) {}

  RegStatus enumSubkey(uint32_t index, std::u16string& name) override {
    std::lock_guard<std::recursive_mutex> g(shared_->lock);
    if (node_->deleted) return kRegNotFound;
    if (index >= node_->children.size()) return kRegNoMoreItems;
    name = node_->children[index]->name;
    return kRegOk;
  }
  RegStatus enumValue(uint32_t index, std::u16string& name) override {
    std::lock_guard<std::recursive_mutex> g(shared_->lock);
    if (node_->deleted) return kRegNotFound;
    if (index >= node_->values.size()) return kRegNoMoreItems;
    name = node_->values[index].name;
    return kRegOk;
  }
  RegStatus queryValue(std::u16string_view name, RegType& type, std::vector<uint8_t>& data,
                       uint32_t limit) override {
    std::lock_guard<std::recursive_mutex> g(shared_->lock);
    if (node_->deleted) return kRegNotFound;
    const Node::Value* v = node_->value(name);
    if (!v) return kRegNotFound;
    type = v->type;
    if (v->data.size() > limit) {
      data.clear();
      return kRegMoreData;
    }
    data = v->data;
    return kRegOk;
  }
  RegStatus setValue(std::u16string_view name, RegType type, const void* bytes, std::size_t size) override {
    std::lock_guard<std::recursive_mutex> g(shared_->lock);
    if (node_->deleted) return kRegNotFound;
    // A key opened for writing before its hive was sealed writes no more.
    if (!writable_ || shared_->isSealed(slot_)) return kRegAccessDenied;
    const auto* p = static_cast<const uint8_t*>(bytes);
    Node::Value* v = node_->value(name);
    if (!v) v = &node_->values.emplace_back(Node::Value{std::u16string(name), foldedCopy(name), type, {}});
    v->type = type;
    v->data.assign(p, p + size);
    return kRegOk;
  }
  RegStatus deleteValue(std::u16string_view name) override {
    std::lock_guard<std::recursive_mutex> g(shared_->lock);
    if (node_->deleted) return kRegNotFound;
    if (!writable_ || shared_->isSealed(slot_)) return kRegAccessDenied;
    Node::Value* v = node_->value(name);
    if (!v) return kRegNotFound;
    node_->values.erase(node_->values.begin() + (v - node_->values.data()));
    return kRegOk;
  }

 private:
  std::shared_ptr<Node> node_;
  std::shared_ptr<Shared> shared_;
  int slot_;
  bool writable_;
};
}  // namespace

MemoryRegistry::MemoryRegistry() : shared_(std::make_shared<Shared>()) { clear(); }
MemoryRegistry::~MemoryRegistry() = default;

void MemoryRegistry::clear() {
  std::lock_guard<std::recursive_mutex> g(shared_->lock);
  for (auto& r : roots_) {
    if (r) markDeleted(*r);
    r = std::make_shared<Node>();
  }
  for (auto& s : shared_->sealed) s.store(false, std::memory_order_release);
}

void MemoryRegistry::setReadOnly(Hive hive, bool readOnly) { readOnly_[slot(hive)] = readOnly; }

void MemoryRegistry::seal(Hive hive) {
  // Under the lock: every change made before is complete, and every change
  // after sees the seal.
  std::lock_guard<std::recursive_mutex> g(shared_->lock);
  shared_->sealed[slot(hive)].store(true, std::memory_order_release);
}

bool MemoryRegistry::sealed(Hive hive) const { return shared_->isSealed(slot(hive)); }

int MemoryRegistry::slot(Hive hive) { return hive == Hive::CurrentUser ? 1 : 0; }

const Node* MemoryRegistry::find(Hive hive, std::u16string_view path) const {
  RegStatus status = kRegOk;
  const Node* node = roots_[slot(hive)].get();
  if (hive == Hive::ClassesRoot) node = walk(node, u"Software\\Classes", false, true, status);
  return node ? walk(node, path, false, true, status) : nullptr;
}

RegStatus MemoryRegistry::open(Hive hive, std::u16string_view path, RegAccess access, bool create,
                               std::unique_ptr<RegKey>& key) {
  std::lock_guard<std::recursive_mutex> g(shared_->lock);
  key.reset();
  const int s = slot(hive);
  const bool readOnly = readOnly_[s] || shared_->isSealed(s);
  RegStatus status = kRegOk;
  Node* node = roots_[s].get();
  // HKEY_CLASSES_ROOT first through Software\Classes.
  if (hive == Hive::ClassesRoot) node = walk(node, u"Software\\Classes", create, readOnly, status);
  if (node) node = walk(node, path, create, readOnly, status);
  if (!node) return status;
  key = std::make_unique<MemoryKey>(node->shared_from_this(), shared_, s, !readOnly && access == RegAccess::ReadWrite);
  return kRegOk;
}

RegStatus MemoryRegistry::createKey(Hive hive, std::u16string_view path, RegAccess access,
                                    std::unique_ptr<RegKey>& key) {
  return open(hive, path, access, true, key);
}

RegStatus MemoryRegistry::openKey(Hive hive, std::u16string_view path, RegAccess access,
                                  std::unique_ptr<RegKey>& key) {
  return open(hive, path, access, false, key);
}

namespace {
// The values of a key the caller found, each into its own buffer.
void readFrom(const Node& node, ValueRead* reads, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    ValueRead& r = reads[i];
    const Node::Value* v = node.value(r.name);
    if (!v) {
      r.status = kRegNotFound;
      continue;
    }
    r.type = v->type;
    r.size = static_cast<uint32_t>(v->data.size());
    // Never part of a value: one that does not fit is not read at all.
    r.status = v->data.size() > r.capacity ? kRegMoreData : kRegOk;
    if (r.status == kRegOk && r.size) std::memcpy(r.data, v->data.data(), r.size);
  }
}

struct NodeValues final : SubkeyValues {
  explicit NodeValues(const Node& n) : node(n) {}
  RegStatus read(ValueRead* reads, std::size_t count) override {
    if (node.deleted) return kRegNotFound;  // a visitor deleted it
    readFrom(node, reads, count);
    return kRegOk;
  }
  const Node& node;
};
}  // namespace

RegStatus MemoryRegistry::readValues(Hive hive, std::u16string_view path, ValueRead* reads, std::size_t count) {
  auto read = [&]() -> RegStatus {
    const Node* node = find(hive, path);
    if (!node) return kRegNotFound;
    readFrom(*node, reads, count);
    return kRegOk;
  };
  if (shared_->isSealed(slot(hive))) return read();
  std::lock_guard<std::recursive_mutex> g(shared_->lock);
  return read();
}

RegStatus MemoryRegistry::visitSubkeys(Hive hive, std::u16string_view path, bool create, SubkeyVisitor& visitor) {
  if (shared_->isSealed(slot(hive))) {
    // Nothing is created in a sealed hive, and nothing goes while it is walked.
    const Node* node = find(hive, path);
    if (!node) return create ? kRegAccessDenied : kRegNotFound;
    for (const auto& c : node->children) {
      NodeValues values(*c);
      if (!visitor.visit(c->name, values)) break;
    }
    return kRegOk;
  }
  std::lock_guard<std::recursive_mutex> g(shared_->lock);
  const int s = slot(hive);
  RegStatus status = kRegOk;
  Node* node = roots_[s].get();
  if (hive == Hive::ClassesRoot) node = walk(node, u"Software\\Classes", create, readOnly_[s], status);
  if (node) node = walk(node, path, create, readOnly_[s], status);
  if (!node) return status;
  // By index, as RegEnumKeyExW: a visitor may change the key as it goes, and
  // holds the subkey it is shown.
  for (std::size_t i = 0; !node->deleted && i < node->children.size(); ++i) {
    const std::shared_ptr<Node> c = node->children[i];
    NodeValues values(*c);
    if (!visitor.visit(c->name, values)) break;
  }
  return kRegOk;
}

RegStatus MemoryRegistry::remove(Hive hive, std::u16string_view pathView, bool tree) {
  std::lock_guard<std::recursive_mutex> g(shared_->lock);
  std::u16string path(pathView);
  if (hive == Hive::ClassesRoot) path = u"Software\\Classes\\" + path;
  std::shared_ptr<Node> node = roots_[slot(hive)];
  const std::vector<std::u16string_view> parts = splitPath(path);
  if (parts.empty()) return kRegInvalidParam;  // a hive itself is never deleted
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    node = node->child(parts[i]);
    if (!node) return kRegNotFound;
  }
  std::shared_ptr<Node> target = node->child(parts.back());
  if (!target) return kRegNotFound;
  if (readOnly_[slot(hive)] || shared_->isSealed(slot(hive))) return kRegAccessDenied;
  if (!tree && !target->children.empty()) return kRegAccessDenied;  // as RegDeleteKeyW
  markDeleted(*target);
  node->removeChild(target);
  return kRegOk;
}

RegStatus MemoryRegistry::deleteKey(Hive hive, std::u16string_view path) { return remove(hive, path, false); }

RegStatus MemoryRegistry::deleteTree(Hive hive, std::u16string_view path) { return remove(hive, path, true); }

}  // namespace vt
