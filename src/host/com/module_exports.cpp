// The DLL's entry point and exports.
#include <windows.h>

#include <openssl/crypto.h>

#include "core/identity.h"
#include "host/com/class_factory.h"
#include "host/com/com_module.h"
#include "host/com/dispatch.h"
#include "host/com/registration.h"
#include "platform/own_module.h"
#include "vartok_idl.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) noexcept {
  vt::setOwnModule(instance);
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      if (!vt::com::startModule()) return FALSE;
      break;
    case DLL_THREAD_DETACH:
      // libcrypto is linked in statically and cannot see threads end: its
      // per-thread state (the error queue) is freed here or leaks.
      OPENSSL_thread_stop();
      break;
    case DLL_PROCESS_DETACH:
      if (!reserved) {  // FreeLibrary, not process exit: other DLLs are still there
        vt::com::destroyClassFactory();
        vt::com::releaseTypeInfo();
        OPENSSL_thread_stop();
        vt::com::stopModule();
      }
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() noexcept { return vt::com::lockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_Vartok)) return CLASS_E_CLASSNOTAVAILABLE;
  return vt::com::queryClassFactory(riid, ppv);
}

STDAPI DllRegisterServer() noexcept { return vt::com::registerServer(); }

STDAPI DllUnregisterServer() noexcept { return vt::com::unregisterServer(); }

STDAPI DllInstall(BOOL install, LPCWSTR commandLine) noexcept { return vt::com::installServer(install != FALSE, commandLine); }
