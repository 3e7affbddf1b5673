// In-process fake modules: a loader that serves exports from tables the test
// fills, counts what was loaded and freed, and keeps one journal of every
// key-type export called, with its arguments, across all its modules.
//
// A key-type module (FakeModuleLoader::addKey) answers every export of the
// key-type interface with a default (no key, 0, yes); a test sets the ones
// it is about as small lambdas with on<Export>(...), takes one away with
// remove(...) (a module with a missing export), and names a path it never
// added for a module that fails to load. System DLL fakes set plain function
// pointers with set(name, fn).
#pragma once
#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "vartok/key_module.h"
#include "platform/module_loader.h"

namespace vt::test {

// The exports of the key-type interface, one tag each: its name and C type.
namespace fake {
#define VT_FAKE_EXPORT(Tag, FnType) \
  struct Tag {                      \
    static constexpr const char* name = #Tag; \
    using Fn = FnType;              \
  };
VT_FAKE_EXPORT(GetIDValue, VtGetIDValueFn)
VT_FAKE_EXPORT(GetPubKeySignValue, VtGetPubKeySignValueFn)
VT_FAKE_EXPORT(getAllCertDN, VtGetAllCertDNFn)
VT_FAKE_EXPORT(GetMediaID, VtGetMediaIDFn)
VT_FAKE_EXPORT(CSPName, VtCSPNameFn)
VT_FAKE_EXPORT(GetDeviceSN, VtLookupByDnFn)
VT_FAKE_EXPORT(GetCSPName, VtLookupByDnFn)
VT_FAKE_EXPORT(GetListNum, VtGetListNumFn)
VT_FAKE_EXPORT(CheckDriver, VtCheckFn)
VT_FAKE_EXPORT(CheckCSP, VtCheckFn)
VT_FAKE_EXPORT(CheckDevice, VtCheckFn)
VT_FAKE_EXPORT(InitCard, VtInitCardFn)
VT_FAKE_EXPORT(clearAllPinCache, VtClearAllPinCacheFn)
VT_FAKE_EXPORT(clearPinCache, VtClearPinCacheFn)
VT_FAKE_EXPORT(deleteTempKeyOrCert, VtDeleteTempKeyOrCertFn)
VT_FAKE_EXPORT(CreatePKCS10, VtCreatePKCS10Fn)
VT_FAKE_EXPORT(WritePKCS7, VtWritePKCS7Fn)
#undef VT_FAKE_EXPORT

template <class Fn>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Function = std::function<R(A...)>;
};
// What a test sets for export E: any callable of E's parameters.
template <class E>
using Handler = typename Signature<typename E::Fn>::Function;
}  // namespace fake

// A well-behaved fixed-buffer answer: `text` when it fits with its NUL,
// otherwise -1101 with the size it needs.
std::function<int(char*, int*)> answerText(std::string text);
std::function<int(const char*, char*, int*)> answerTextForDn(std::string text);

class FakeModuleLoader;

class FakeModule {
 public:
  FakeModule(FakeModuleLoader& loader, std::string label);
  ~FakeModule();
  FakeModule(const FakeModule&) = delete;
  FakeModule& operator=(const FakeModule&) = delete;

  // Any function pointer (a captureless lambda with a leading + will do).
  template <class Fn>
  FakeModule& set(const std::string& name, Fn fn) {
    exports_[name] = reinterpret_cast<void*>(fn);
    return *this;
  }
  // Export E runs `handler`; each call is journalled first.
  template <class E>
  FakeModule& on(fake::Handler<E> handler) {
    handlers_[E::name] = std::move(handler);
    exports_[E::name] = thunk<E>();
    return *this;
  }
  // Every key-type export it lacks, with its default.
  FakeModule& keyExports();
  // Every key-type export it has back to its default (removed ones stay away).
  FakeModule& resetKeyExports();
  void remove(const std::string& name) { exports_.erase(name); }
  void* find(const std::string& name) const {
    auto it = exports_.find(name);
    return it == exports_.end() ? nullptr : it->second;
  }
  const std::string& label() const { return label_; }

  // The thunks' way back to this module's handlers (internal).
  template <class E>
  fake::Handler<E>& handler() {
    return std::any_cast<fake::Handler<E>&>(handlers_.at(E::name));
  }
  void journal(std::string entry);

 private:
  template <class E>
  void* thunk();
  int slot();
  FakeModule& keyDefaults(bool onlyMissing);

  FakeModuleLoader& loader_;
  std::string label_;
  int slot_ = -1;
  std::map<std::string, void*> exports_;
  std::map<std::string, std::any> handlers_;
};

class FakeModuleLoader : public ModuleLoader {
 public:
  FakeModuleLoader();
  ~FakeModuleLoader() override;

  // The module served for `path` (created on first use, with no exports);
  // `label` heads its journal entries (the path in UTF-8 by default).
  FakeModule& add(const std::u16string& path, const std::string& label = "");
  // The same with every key-type export answering its default.
  FakeModule& addKey(const std::u16string& path, const std::string& label = "");
  std::unique_ptr<LoadedModule> load(std::u16string_view path) override;
  // The fakes' paths are the Windows control's ("c:\\keys\\a.dll") on
  // every system.
  PathStyle pathStyle() const override { return PathStyle::Windows; }
  // Served as load() is; the names asked for are kept apart.
  std::unique_ptr<LoadedModule> loadSystem(std::u16string_view name) override;
  const std::vector<std::u16string>& systemNames() const { return systemNames_; }

  int loads() const { return loads_; }
  // Run at every load that finds its module, inside the caller's call.
  std::function<void()> onLoad;
  int frees() const { return frees_; }
  int live() const { return loads_ - frees_; }
  const std::vector<std::u16string>& loadedPaths() const { return loaded_; }
  // Every path asked for, loaded or not.
  const std::vector<std::u16string>& attemptedPaths() const { return attempted_; }
  // Every export looked up, in order.
  const std::vector<std::string>& lookups() const { return lookups_; }
  // "<label> <export>[ <arguments>]" per key-type export called, e.g.
  // "k1 InitCard A PIN PIN": 8-bit text as it is (a pointer followed by a
  // length: that many bytes), numbers and the values size pointers point to
  // in decimal, bytes with a length in hex; out buffers are left out.
  const std::vector<std::string>& journal() const { return journal_; }
  void clearJournal() { journal_.clear(); }
  // Between the cases of one test: the journal emptied, every key-type
  // export of every module back to its default.
  void resetKeyModules();
  // How many calls of export `name` the journal holds.
  std::size_t calls(const std::string& name) const;

 private:
  friend class FakeLoaded;
  friend class FakeModule;
  std::map<std::u16string, std::unique_ptr<FakeModule>> modules_;
  // Pages on two threads load at once (the consent tests): the records are
  // written under this; tests read them after the threads are joined.
  std::mutex recordLock_;
  int loads_ = 0;
  int frees_ = 0;
  std::vector<std::u16string> loaded_;
  std::vector<std::u16string> attempted_;
  std::vector<std::u16string> systemNames_;
  std::vector<std::string> lookups_;
  std::vector<std::string> journal_;
};

namespace fake {

// A C function pointer cannot carry the module it belongs to, so every
// module that sets handlers takes one of a fixed set of slots and each
// export has one thunk per slot.
constexpr int kSlots = 32;
FakeModule* moduleInSlot(int slot);

// One argument as the journal shows it; `next` is the argument after it
// (a length for a pointer).
std::string showText(const char* s, const int* length);
std::string showBytes(const unsigned char* p, const int* length);
std::string showSize(const int* size);

template <class T>
const int* lengthOf(const T& value) {
  if constexpr (std::is_same_v<T, int>) return &value;
  else return nullptr;
}

template <std::size_t I, class... A>
void showArgument(std::string& out, const std::tuple<A...>& args) {
  using T = std::tuple_element_t<I, std::tuple<A...>>;
  const int* next = nullptr;
  if constexpr (I + 1 < sizeof...(A)) next = lengthOf(std::get<I + 1>(args));
  const T& value = std::get<I>(args);
  if constexpr (std::is_same_v<T, const char*>) out += " " + showText(value, next);
  else if constexpr (std::is_same_v<T, const unsigned char*>) {
    if (next) out += " " + showBytes(value, next);
  } else if constexpr (std::is_same_v<T, int>) out += " " + std::to_string(value);
  else if constexpr (std::is_same_v<T, int*>) out += " " + showSize(value);
  // char* and unsigned char*: out buffers, left out
}

template <class E, int Slot, class Fn = typename E::Fn>
struct Thunk;
template <class E, int Slot, class R, class... A>
struct Thunk<E, Slot, R (*)(A...)> {
  static R VT_CDECL call(A... a) {
    FakeModule* m = moduleInSlot(Slot);
    std::string entry = m->label() + " " + E::name;
    const std::tuple<A...> args(a...);
    [&]<std::size_t... I>(std::index_sequence<I...>) { (showArgument<I>(entry, args), ...); }
    (std::index_sequence_for<A...>{});
    m->journal(std::move(entry));
    return m->handler<E>()(a...);
  }
};

template <class E, std::size_t... S>
void* thunkFor(int slot, std::index_sequence<S...>) {
  static void* const table[] = {reinterpret_cast<void*>(&Thunk<E, static_cast<int>(S)>::call)...};
  return table[slot];
}

}  // namespace fake

template <class E>
void* FakeModule::thunk() {
  return fake::thunkFor<E>(slot(), std::make_index_sequence<fake::kSlots>{});
}

}  // namespace vt::test
