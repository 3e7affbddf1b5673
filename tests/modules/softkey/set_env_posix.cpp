#include <cstdlib>

#include "set_env.h"

namespace softkey::test {
void setEnv(const char* name, const char* value) {
  if (value) ::setenv(name, value, 1);
  else ::unsetenv(name);
}
}  // namespace softkey::test
