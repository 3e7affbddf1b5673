#include "support/fake_modules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "codec/utf8.h"

namespace vt::test {

namespace fake {
namespace {
std::mutex slotsMutex;
FakeModule* slots[kSlots] = {};
}  // namespace

FakeModule* moduleInSlot(int slot) {
  std::lock_guard<std::mutex> lock(slotsMutex);
  return slots[slot];
}

int takeSlot(FakeModule* m) {
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (int i = 0; i < kSlots; ++i)
    if (!slots[i]) {
      slots[i] = m;
      return i;
    }
  throw std::runtime_error("more fake key-type modules alive at once than fake::kSlots");
}

void freeSlot(int slot) {
  std::lock_guard<std::mutex> lock(slotsMutex);
  slots[slot] = nullptr;
}

std::string showText(const char* s, const int* length) {
  if (!s) return "(null)";
  if (!length) return s;
  if (*length < 0) return "(length " + std::to_string(*length) + ")";
  return std::string(s, static_cast<std::size_t>(*length));
}

std::string showBytes(const unsigned char* p, const int* length) {
  if (!p) return "(null)";
  if (*length < 0) return "(length " + std::to_string(*length) + ")";
  std::string out;
  for (int i = 0; i < *length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", p[i]);
    out += hex;
  }
  return out;
}

std::string showSize(const int* size) { return size ? std::to_string(*size) : "(null)"; }
}  // namespace fake

std::function<int(char*, int*)> answerText(std::string text) {
  return [text](char* out, int* size) {
    const int need = static_cast<int>(text.size()) + 1;
    if (*size < need) {
      *size = need;
      return -1101;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
  };
}

std::function<int(const char*, char*, int*)> answerTextForDn(std::string text) {
  auto f = answerText(std::move(text));
  return [f](const char*, char* out, int* size) { return f(out, size); };
}

FakeModule::FakeModule(FakeModuleLoader& loader, std::string label) : loader_(loader), label_(std::move(label)) {}

FakeModule::~FakeModule() {
  if (slot_ >= 0) fake::freeSlot(slot_);
}

int FakeModule::slot() {
  if (slot_ < 0) slot_ = fake::takeSlot(this);
  return slot_;
}

void FakeModule::journal(std::string entry) {
  std::lock_guard<std::mutex> lock(loader_.recordLock_);
  loader_.journal_.push_back(std::move(entry));
}

namespace {
// A size query answered with size 0, a call that succeeds with nothing.
int noBytes(int* size) {
  if (size) *size = 0;
  return 0;
}
}  // namespace

FakeModule& FakeModule::keyExports() { return keyDefaults(true); }
FakeModule& FakeModule::resetKeyExports() { return keyDefaults(false); }

FakeModule& FakeModule::keyDefaults(bool onlyMissing) {
  auto fill = [&]<class E>(E, fake::Handler<E> byDefault) {
    if (exports_.count(E::name) != (onlyMissing ? 0u : 1u)) return;
    on<E>(std::move(byDefault));
  };
  fill(fake::GetIDValue{}, [](const char*, unsigned char*, int* size) { return noBytes(size); });
  fill(fake::GetPubKeySignValue{},
       [](const unsigned char*, const char*, const unsigned char*, int, unsigned char*, int* size) {
         return noBytes(size);
       });
  fill(fake::getAllCertDN{}, [](const char*, char* out, int* size) {
    if (out && *size > 0) *out = '\0';
    return noBytes(size);
  });
  fill(fake::GetMediaID{}, answerText(""));
  fill(fake::CSPName{}, answerText(""));
  fill(fake::GetDeviceSN{}, answerTextForDn(""));
  fill(fake::GetCSPName{}, answerTextForDn(""));
  fill(fake::GetListNum{}, [] { return 0; });
  fill(fake::CheckDriver{}, [](char*) { return 1; });
  fill(fake::CheckCSP{}, [](char*) { return 1; });
  fill(fake::CheckDevice{}, [](char*) { return 1; });
  fill(fake::InitCard{}, [](const char*, const char*, const char*) { return 0; });
  fill(fake::clearAllPinCache{}, [] { return 0; });
  fill(fake::clearPinCache{}, [](const char*) { return 0; });
  fill(fake::deleteTempKeyOrCert{}, [](const char*, int, const char*, int* result) {
    *result = 0;
    return 0;
  });
  fill(fake::CreatePKCS10{}, [](const char*, int, const char*, unsigned char*, int* size) { return noBytes(size); });
  fill(fake::WritePKCS7{}, [](const char*, const char*, int) { return 0; });
  return *this;
}

class FakeLoaded : public LoadedModule {
 public:
  FakeLoaded(FakeModuleLoader& owner, FakeModule& module) : owner_(owner), module_(module) {}
  ~FakeLoaded() override {
    std::lock_guard<std::mutex> lock(owner_.recordLock_);
    ++owner_.frees_;
  }
  void* symbol(const char* name) override {
    {
      std::lock_guard<std::mutex> lock(owner_.recordLock_);
      owner_.lookups_.push_back(name);
    }
    return module_.find(name);
  }

 private:
  FakeModuleLoader& owner_;
  FakeModule& module_;
};

FakeModuleLoader::FakeModuleLoader() = default;
FakeModuleLoader::~FakeModuleLoader() = default;

FakeModule& FakeModuleLoader::add(const std::u16string& path, const std::string& label) {
  auto& slot = modules_[path];
  if (!slot) {
    std::string name = label;
    if (name.empty()) name = utf16ToUtf8(path).value_or("(path)");
    slot = std::make_unique<FakeModule>(*this, std::move(name));
  }
  return *slot;
}

FakeModule& FakeModuleLoader::addKey(const std::u16string& path, const std::string& label) {
  return add(path, label).keyExports();
}

std::unique_ptr<LoadedModule> FakeModuleLoader::load(std::u16string_view path) {
  auto it = modules_.find(std::u16string(path));
  {
    std::lock_guard<std::mutex> lock(recordLock_);
    attempted_.emplace_back(path);
    if (it == modules_.end()) return nullptr;
    ++loads_;
    loaded_.emplace_back(path);
  }
  if (onLoad) onLoad();
  return std::make_unique<FakeLoaded>(*this, *it->second);
}

std::unique_ptr<LoadedModule> FakeModuleLoader::loadSystem(std::u16string_view name) {
  {
    std::lock_guard<std::mutex> lock(recordLock_);
    systemNames_.emplace_back(name);
  }
  return load(name);
}

void FakeModuleLoader::resetKeyModules() {
  journal_.clear();
  for (auto& [path, module] : modules_) module->resetKeyExports();
}

std::size_t FakeModuleLoader::calls(const std::string& name) const {
  return static_cast<std::size_t>(std::count_if(journal_.begin(), journal_.end(), [&](const std::string& e) {
    const std::size_t space = e.find(' ');
    if (space == std::string::npos) return false;
    const std::size_t end = e.find(' ', space + 1);
    return e.compare(space + 1, end == std::string::npos ? std::string::npos : end - space - 1, name) == 0;
  }));
}

}  // namespace vt::test
