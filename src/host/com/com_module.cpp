#include "host/com/com_module.h"

namespace vt::com {

namespace {
volatile LONG g_locks = 0;
volatile LONG g_perUser = 0;
CRITICAL_SECTION g_sections[2];
bool g_started = false;
}  // namespace

bool startModule() noexcept {
  if (!InitializeCriticalSectionAndSpinCount(&g_sections[0], 0)) return false;
  if (!InitializeCriticalSectionAndSpinCount(&g_sections[1], 0)) {
    DeleteCriticalSection(&g_sections[0]);
    return false;
  }
  g_started = true;
  return true;
}

void stopModule() noexcept {
  if (!g_started) return;
  g_started = false;
  DeleteCriticalSection(&g_sections[1]);
  DeleteCriticalSection(&g_sections[0]);
}

void lockModule() noexcept { InterlockedIncrement(&g_locks); }
void unlockModule() noexcept { InterlockedDecrement(&g_locks); }
long lockCount() noexcept { return InterlockedCompareExchange(&g_locks, 0, 0); }

bool perUserRegistration() noexcept { return InterlockedCompareExchange(&g_perUser, 0, 0) != 0; }
void switchToPerUserRegistration() noexcept { InterlockedExchange(&g_perUser, 1); }

ModuleSection::ModuleSection(Which which) noexcept : section_(&g_sections[which]) { EnterCriticalSection(section_); }
ModuleSection::~ModuleSection() { LeaveCriticalSection(section_); }

}  // namespace vt::com
