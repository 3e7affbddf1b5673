// Calling convention and export macros for the key-type module interface,
// and WINAPI (stdcall) for system functions looked up at run time.
#pragma once
#include "vartok/key_module.h"  // VT_CDECL and VT_MODULE_EXPORT: the vendors' header defines them

#if defined(_WIN32)
#define VT_STDCALL __stdcall
#else
#define VT_STDCALL
#endif

#if defined(__GNUC__)
#define VT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VT_PRINTF(fmt, args)
#endif
