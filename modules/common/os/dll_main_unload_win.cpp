// The entry point of a module built UNLOADS_LIBCRYPTO on Windows: one
// loaded and freed again at every call, as a PKCS#11 library is by the
// PKCS#11 key that keeps no login. Its static libcrypto, initialised without
// an exit handler, would keep the thread-local slots it took at every load
// until the process ran out of them (an abort after some hundreds of
// loads): it gives them back when it is freed. Not at process exit, where
// other DLLs' threads may still run.
#include <windows.h>

#include <openssl/crypto.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_THREAD_DETACH) OPENSSL_thread_stop();
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) OPENSSL_cleanup();
  return TRUE;
}
