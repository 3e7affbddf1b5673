#include "platform/memory_registry.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vt {

namespace {
// Names compare without regard to ASCII case (a-z is A-Z; nothing else folds).
char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
bool sameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return fold(x) == fold(y);
         });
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
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return sameName(a, b); }
};
}  // namespace

struct MemoryRegistry::Node : std::enable_shared_from_this<MemoryRegistry::Node> {
  struct Value {
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
  };
  std::u16string name;
  // Subkeys in insertion order (what enumSubkey walks), and the same by
  // folded name, so that opening one of n subkeys does not cost n compares.
  std::vector<std::shared_ptr<Node>> children;
  std::unordered_map<std::u16string, std::shared_ptr<Node>, FoldedHash, FoldedEqual> byName;
  std::vector<Value> values;
  bool deleted = false;

  // The child of that name, or null; takes no reference (the caller holds
  // the registry's lock while it uses it).
  Node* childNode(std::u16string_view n) const {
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
    byName.emplace(c->name, c);
    children.push_back(c);
    return c;
  }
  void removeChild(const std::shared_ptr<Node>& c) {
    byName.erase(c->name);
    children.erase(std::find(children.begin(), children.end(), c));
  }
};

namespace {
using Node = MemoryRegistry::Node;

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

class MemoryKey : public RegKey {
 public:
  MemoryKey(std::shared_ptr<Node> node, std::shared_ptr<std::recursive_mutex> lock, bool writable)
      : node_(std::move(node)), lock_(std::move(lock)), writable_(writable) {}

  RegStatus enumSubkey(uint32_t index, std::u16string& name) override {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    if (index >= node_->children.size()) return kRegNoMoreItems;
    name = node_->children[index]->name;
    return kRegOk;
  }
  RegStatus enumValue(uint32_t index, std::u16string& name) override {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    if (index >= node_->values.size()) return kRegNoMoreItems;
    name = node_->values[index].name;
    return kRegOk;
  }
  RegStatus queryValue(std::u16string_view name, RegType& type, std::vector<uint8_t>& data,
                       uint32_t limit) override {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    const Node::Value* v = find(name);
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
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    if (!writable_) return kRegAccessDenied;
    const auto* p = static_cast<const uint8_t*>(bytes);
    Node::Value* v = find(name);
    if (!v) v = &node_->values.emplace_back(Node::Value{std::u16string(name), type, {}});
    v->type = type;
    v->data.assign(p, p + size);
    return kRegOk;
  }
  RegStatus deleteValue(std::u16string_view name) override {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    if (!writable_) return kRegAccessDenied;
    Node::Value* v = find(name);
    if (!v) return kRegNotFound;
    node_->values.erase(node_->values.begin() + (v - node_->values.data()));
    return kRegOk;
  }

 private:
  // A key holds a handful of values: a linear search is the cheapest.
  Node::Value* find(std::u16string_view name) {
    for (auto& v : node_->values)
      if (sameName(v.name, name)) return &v;
    return nullptr;
  }

  std::shared_ptr<Node> node_;
  std::shared_ptr<std::recursive_mutex> lock_;
  bool writable_;
};
}  // namespace

MemoryRegistry::MemoryRegistry() : lock_(std::make_shared<std::recursive_mutex>()) { clear(); }
MemoryRegistry::~MemoryRegistry() = default;

void MemoryRegistry::clear() {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  for (auto& r : roots_) {
    if (r) markDeleted(*r);
    r = std::make_shared<Node>();
  }
}

void MemoryRegistry::setReadOnly(Hive hive, bool readOnly) { readOnly_[slot(hive)] = readOnly; }

int MemoryRegistry::slot(Hive hive) { return hive == Hive::CurrentUser ? 1 : 0; }

std::shared_ptr<Node> MemoryRegistry::root(Hive hive, std::u16string& path) const {
  if (hive == Hive::ClassesRoot) path = u"Software\\Classes\\" + path;
  return roots_[slot(hive)];
}

RegStatus MemoryRegistry::open(Hive hive, std::u16string_view path, RegAccess access, bool create,
                               std::unique_ptr<RegKey>& key) {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  key.reset();
  const bool readOnly = readOnly_[slot(hive)];
  Node* node = roots_[slot(hive)].get();
  // The path's parts walked in place (HKEY_CLASSES_ROOT first through
  // Software\Classes): an open copies no part of it.
  RegStatus status = kRegOk;
  auto walk = [&](std::u16string_view rest) {
    std::size_t start = 0;
    while (start <= rest.size() && status == kRegOk) {
      std::size_t end = rest.find(u'\\', start);
      if (end == std::u16string_view::npos) end = rest.size();
      if (end > start) {
        const std::u16string_view part = rest.substr(start, end - start);
        Node* next = node->childNode(part);
        if (!next) {
          if (!create) status = kRegNotFound;
          else if (readOnly) status = kRegAccessDenied;
          else next = node->addChild(part).get();
        }
        node = next;
      }
      start = end + 1;
    }
  };
  if (hive == Hive::ClassesRoot) walk(u"Software\\Classes");
  walk(path);
  if (status != kRegOk) return status;
  key = std::make_unique<MemoryKey>(node->shared_from_this(), lock_, !readOnly && access == RegAccess::ReadWrite);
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

RegStatus MemoryRegistry::remove(Hive hive, std::u16string_view pathView, bool tree) {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  std::u16string path(pathView);
  std::shared_ptr<Node> node = root(hive, path);
  const std::vector<std::u16string_view> parts = splitPath(path);
  if (parts.empty()) return kRegInvalidParam;  // a hive itself is never deleted
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    node = node->child(parts[i]);
    if (!node) return kRegNotFound;
  }
  std::shared_ptr<Node> target = node->child(parts.back());
  if (!target) return kRegNotFound;
  if (readOnly_[slot(hive)]) return kRegAccessDenied;
  if (!tree && !target->children.empty()) return kRegAccessDenied;  // as RegDeleteKeyW
  markDeleted(*target);
  node->removeChild(target);
  return kRegOk;
}

RegStatus MemoryRegistry::deleteKey(Hive hive, std::u16string_view path) { return remove(hive, path, false); }

RegStatus MemoryRegistry::deleteTree(Hive hive, std::u16string_view path) { return remove(hive, path, true); }

}  // namespace vt
