#include <windows.h>

#include "set_env.h"

namespace softkey::test {
void setEnv(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }
}  // namespace softkey::test
