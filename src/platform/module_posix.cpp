// Linux modules: dlopen by path (UTF-8), dlsym, dlclose.
#include <dlfcn.h>

#include <optional>
#include <string>

#include "codec/utf8.h"
#include "platform/module_os.h"

namespace vt::moduleos {

namespace {
// RTLD_LOCAL: modules of different key types may export the same names.
Handle openUtf8(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }
}  // namespace

Handle open(std::u16string_view path) {
  // A key type's path (at most 128 units) is encoded on the stack.
  char file[1024];
  std::size_t length = 0;
  if (utf16ToUtf8(path, file, sizeof file, length)) return openUtf8(file);
  // A path that is not valid UTF-16 (a lone surrogate) names no file.
  const std::optional<std::string> text = utf16ToUtf8(path);
  return text ? openUtf8(text->c_str()) : nullptr;
}

// Linux has no system folder apart from the loader's own default paths,
// which a bare name already keeps to when LD_LIBRARY_PATH is not set.
Handle openSystem(std::u16string_view name) { return open(name); }

PathStyle pathStyle() { return PathStyle::Posix; }

void* symbol(Handle module, const char* name) { return dlsym(module, name); }

void close(Handle module) { dlclose(module); }

}  // namespace vt::moduleos
