#include "host/com/class_factory.h"

#include <new>

#include "host/com/com_module.h"
#include "host/com/vartok_object.h"

namespace vt::com {

namespace {

class ClassFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // References are interlocked: a factory may be handed to several threads.
  STDMETHODIMP_(ULONG) AddRef() noexcept override {
    lockModule();
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    const LONG left = InterlockedDecrement(&refs_);
    unlockModule();
    return static_cast<ULONG>(left);  // the module's own reference keeps it alive
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept override {
    return CVartok::create(outer, riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL lock) noexcept override {
    if (lock)
      lockModule();
    else
      unlockModule();
    return S_OK;
  }

 private:
  volatile LONG refs_ = 1;  // the module's cached reference, which locks nothing
};

ClassFactory* g_factory = nullptr;  // created under the Factory section

}  // namespace

HRESULT queryClassFactory(REFIID riid, void** ppv) noexcept {
  ClassFactory* factory;
  {
    ModuleSection lock(ModuleSection::Factory);
    if (!g_factory) g_factory = new (std::nothrow) ClassFactory;
    factory = g_factory;
  }
  if (!factory) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, ppv);
}

void destroyClassFactory() noexcept {
  ModuleSection lock(ModuleSection::Factory);
  delete g_factory;
  g_factory = nullptr;
}

}  // namespace vt::com
