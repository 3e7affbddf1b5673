// The system's module calls, on which module_loader.cpp builds the one
// loader: module_win.cpp (LoadLibraryExW, GetProcAddress, FreeLibrary) and
// module_posix.cpp (dlopen, dlsym, dlclose).
#pragma once
#include <string_view>

#include "platform/module_path.h"

namespace vt::moduleos {

using Handle = void*;

// Null when the file cannot be loaded; `path` is never empty.
Handle open(std::u16string_view path);
// A system library by its bare name, from the system's own folder only
// (Windows: System32); never along a search path.
Handle openSystem(std::u16string_view name);
// How this system writes an absolute path.
PathStyle pathStyle();
// The export of that ANSI name, or null.
void* symbol(Handle module, const char* name);
void close(Handle module);

}  // namespace vt::moduleos
