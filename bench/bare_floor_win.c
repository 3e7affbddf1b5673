/* The floor of GetIDValue under Windows as a program of its own, in plain C
   on Win32 alone (no project code, no C++ runtime, nothing else loaded):
   the key type's subkey opened once and its four values read, LoadLibraryW,
   GetProcAddress, the two calls (size, then answer), FreeLibrary. It shows
   that the bare floor the COM client times beside the control costs what
   it costs in a process of its own.
     vt_bare_floor SUBKEY   (under HKLM\SOFTWARE\Orvane\CertDllConfig)
   Prints one line "vt-bench {json}": the per-call median of 15 batches and
   their 10th and 90th percentile. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "vartok/key_module.h"

typedef int(__cdecl* GetIDValueFn)(const char*, unsigned char*, int*);

static double seconds(void) {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)f.QuadPart;
}

static int once(const wchar_t* subkeyPath) {
  HKEY key;
  wchar_t hard[130] = {0}, soft[130] = {0}, edition[130] = {0};
  DWORD mid = 0, size;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -10000;
  size = 256;
  RegQueryValueExW(key, L"TEVCtrlEdition", NULL, NULL, (BYTE*)edition, &size);
  size = 256;
  RegQueryValueExW(key, L"TEVHardCtrlPath", NULL, NULL, (BYTE*)hard, &size);
  size = 4;
  RegQueryValueExW(key, L"TEVMID", NULL, NULL, (BYTE*)&mid, &size);
  size = 256;
  RegQueryValueExW(key, L"TEVSoftCtrlPath", NULL, NULL, (BYTE*)soft, &size);
  RegCloseKey(key);
  HMODULE module = LoadLibraryW(hard);
  if (!module) return -10000;
  GetIDValueFn fn = (GetIDValueFn)(void*)GetProcAddress(module, "GetIDValue");
  int r = -10001;
  if (fn) {
    /* The module is told who calls before its export, as the module header asks of every caller. */
    VtSetCallerContextFn set = (VtSetCallerContextFn)(void*)GetProcAddress(module, "VtSetCallerContext");
    if (set) {
      VtCallerContext context = {sizeof(VtCallerContext), NULL, "00", NULL};
      set(&context);
    }
    char serial[128] = "BENCH-0001";
    unsigned char out[256];
    int n = 0;
    fn(serial, NULL, &n);
    if (n > 0 && n <= (int)sizeof out) r = fn(serial, out, &n);
  }
  FreeLibrary(module);
  return r;
}

static int ascending(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vt_bare_floor SUBKEY\n");
    return 2;
  }
  wchar_t path[300];
  swprintf(path, 300, L"SOFTWARE\\Orvane\\CertDllConfig\\%ls", argv[1]);
  if (once(path) < 0) {
    fprintf(stderr, "vt_bare_floor: GetIDValue through %ls failed\n", path);
    return 1;
  }
  /* Batches of about 20 ms, as the COM client's harness makes them. */
  long calls = 1;
  for (;;) {
    const double start = seconds();
    for (long i = 0; i < calls; ++i) once(path);
    const double took = seconds() - start;
    if (took >= 0.005) {
      calls = (long)(calls * 0.02 / took) + 1;
      break;
    }
    calls *= 4;
  }
  double perCall[15];
  for (int k = 0; k < 15; ++k) {
    const double start = seconds();
    for (long i = 0; i < calls; ++i) once(path);
    perCall[k] = (seconds() - start) * 1e6 / (double)calls;
  }
  qsort(perCall, 15, sizeof perCall[0], ascending);
  printf("vt-bench {\"case\": \"GetIDValue\", \"standalone_bare_us\": %.3f, \"standalone_bare_p10_us\": %.3f, "
         "\"standalone_bare_p90_us\": %.3f, \"calls_per_batch\": %ld}\n",
         perCall[7], perCall[1], perCall[13], calls);
  return 0;
}
