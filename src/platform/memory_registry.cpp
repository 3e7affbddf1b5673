#include "platform/memory_registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vt {

struct MemoryRegistry::Node {
  struct Value {
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
  };
  std::u16string name;
  std::vector<std::shared_ptr<Node>> children;  // insertion order
  std::vector<Value> values;
  bool deleted = false;
};

namespace {
using Node = MemoryRegistry::Node;

char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
bool sameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return fold(x) == fold(y);
         });
}

std::vector<std::u16string> splitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::shared_ptr<Node> child(const Node& n, std::u16string_view name) {
  for (const auto& c : n.children)
    if (sameName(c->name, name)) return c;
  return nullptr;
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
    for (const auto& v : node_->values) {
      if (!sameName(v.name, name)) continue;
      type = v.type;
      if (v.data.size() > limit) {
        data.clear();
        return kRegMoreData;
      }
      data = v.data;
      return kRegOk;
    }
    return kRegNotFound;
  }
  RegStatus setValue(std::u16string_view name, RegType type, const void* bytes, std::size_t size) override {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    if (!writable_) return kRegAccessDenied;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (auto& v : node_->values)
      if (sameName(v.name, name)) {
        v.type = type;
        v.data.assign(p, p + size);
        return kRegOk;
      }
    node_->values.push_back({std::u16string(name), type, std::vector<uint8_t>(p, p + size)});
    return kRegOk;
  }
  RegStatus deleteValue(std::u16string_view name) override {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    if (node_->deleted) return kRegNotFound;
    if (!writable_) return kRegAccessDenied;
    auto& vs = node_->values;
    auto it = std::find_if(vs.begin(), vs.end(), [&](const auto& v) { return sameName(v.name, name); });
    if (it == vs.end()) return kRegNotFound;
    vs.erase(it);
    return kRegOk;
  }

 private:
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

void MemoryRegistry::setReadOnly(Hive hive, bool readOnly) {
  std::u16string ignored;
  readOnly_[hive == Hive::CurrentUser ? 1 : 0] = readOnly;
}

std::shared_ptr<Node> MemoryRegistry::root(Hive hive, std::u16string& path) const {
  if (hive == Hive::ClassesRoot) path = u"Software\\Classes\\" + path;
  return roots_[hive == Hive::CurrentUser ? 1 : 0];
}

RegStatus MemoryRegistry::createKey(Hive hive, std::u16string_view pathView, RegAccess access,
                                    std::unique_ptr<RegKey>& key) {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  key.reset();
  std::u16string path(pathView);
  std::shared_ptr<Node> node = root(hive, path);
  const bool readOnly = readOnly_[hive == Hive::CurrentUser ? 1 : 0];
  for (const auto& part : splitPath(path)) {
    std::shared_ptr<Node> next = child(*node, part);
    if (!next) {
      if (readOnly) return kRegAccessDenied;
      next = std::make_shared<Node>();
      next->name = part;
      node->children.push_back(next);
    }
    node = next;
  }
  key = std::make_unique<MemoryKey>(node, lock_, !readOnly && access == RegAccess::ReadWrite);
  return kRegOk;
}

RegStatus MemoryRegistry::openKey(Hive hive, std::u16string_view pathView, RegAccess access,
                                  std::unique_ptr<RegKey>& key) {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  key.reset();
  std::u16string path(pathView);
  std::shared_ptr<Node> node = root(hive, path);
  for (const auto& part : splitPath(path)) {
    node = child(*node, part);
    if (!node) return kRegNotFound;
  }
  const bool readOnly = readOnly_[hive == Hive::CurrentUser ? 1 : 0];
  key = std::make_unique<MemoryKey>(node, lock_, !readOnly && access == RegAccess::ReadWrite);
  return kRegOk;
}

namespace {
RegStatus removeKey(std::shared_ptr<Node> node, std::u16string_view path, bool tree, bool readOnly) {
  std::vector<std::u16string> parts = splitPath(path);
  if (parts.empty()) return kRegInvalidParam;  // a hive itself is never deleted
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    node = child(*node, parts[i]);
    if (!node) return kRegNotFound;
  }
  auto& kids = node->children;
  auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& c) { return sameName(c->name, parts.back()); });
  if (it == kids.end()) return kRegNotFound;
  if (readOnly) return kRegAccessDenied;
  if (!tree && !(*it)->children.empty()) return kRegAccessDenied;  // as RegDeleteKeyW
  markDeleted(**it);
  kids.erase(it);
  return kRegOk;
}
}  // namespace

RegStatus MemoryRegistry::deleteKey(Hive hive, std::u16string_view pathView) {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  std::u16string path(pathView);
  std::shared_ptr<Node> r = root(hive, path);
  return removeKey(r, path, false, readOnly_[hive == Hive::CurrentUser ? 1 : 0]);
}

RegStatus MemoryRegistry::deleteTree(Hive hive, std::u16string_view pathView) {
  std::lock_guard<std::recursive_mutex> g(*lock_);
  std::u16string path(pathView);
  std::shared_ptr<Node> r = root(hive, path);
  return removeKey(r, path, true, readOnly_[hive == Hive::CurrentUser ? 1 : 0]);
}

}  // namespace vt
