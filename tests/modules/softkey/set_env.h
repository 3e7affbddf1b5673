// Sets or removes an environment variable of the test process (the module
// under test reads its settings from there).
#pragma once

namespace softkey::test {
void setEnv(const char* name, const char* value);  // null value: removes it
}
