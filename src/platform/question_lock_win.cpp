// A named mutex per site hash in the session's namespace.
#include <windows.h>

#include <string>

#include "platform/question_lock.h"

namespace vt {

namespace {

class MutexLock final : public QuestionLock {
 public:
  explicit MutexLock(HANDLE h) : h_(h) {}
  ~MutexLock() override {
    ReleaseMutex(h_);
    CloseHandle(h_);
  }

 private:
  HANDLE h_;
};

}  // namespace

std::unique_ptr<QuestionLock> lockQuestion(const std::string& origin, bool& busy) {
  busy = false;
  const std::wstring name = L"Local\\VartokConsentQuestion-" + std::to_wstring(questionLockHash(origin));
  HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!h) return nullptr;
  const DWORD got = WaitForSingleObject(h, 0);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
    busy = got == WAIT_TIMEOUT;
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<MutexLock>(h);
}

}  // namespace vt
