// Calling convention and export macros for the key-type module interface,
// and WINAPI (stdcall) for system functions looked up at run time.
#pragma once

#if defined(_WIN32)
#define VT_CDECL __cdecl
#define VT_STDCALL __stdcall
#define VT_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define VT_CDECL
#define VT_STDCALL
#define VT_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(__GNUC__)
#define VT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VT_PRINTF(fmt, args)
#endif
