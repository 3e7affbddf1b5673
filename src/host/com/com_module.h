// Module-wide state of the COM server: the lock count that decides
// unloading, the per-user registration switch, and the critical sections
// that serialise the factory's creation and the loading of type information.
#pragma once
#include <windows.h>

namespace vt::com {

// Created at process attach; false when the critical sections cannot be made.
bool startModule() noexcept;
void stopModule() noexcept;

void lockModule() noexcept;
void unlockModule() noexcept;
long lockCount() noexcept;

bool perUserRegistration() noexcept;
void switchToPerUserRegistration() noexcept;

// Holds a module critical section for its scope.
class ModuleSection {
 public:
  enum Which { Factory, TypeInfo };
  explicit ModuleSection(Which which) noexcept;
  ~ModuleSection();
  ModuleSection(const ModuleSection&) = delete;
  ModuleSection& operator=(const ModuleSection&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

}  // namespace vt::com
