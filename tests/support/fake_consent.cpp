#include "support/fake_consent.h"

namespace vt::test {

bool FakeConsentStore::lookup(std::string_view origin, std::optional<ConsentRecord>& answer) {
  std::lock_guard<std::mutex> lock(mutex);
  answer.reset();
  if (!readable) return false;
  auto it = answers.find(std::string(origin));
  if (it != answers.end()) answer = it->second;
  return true;
}

bool FakeConsentStore::remember(std::string_view origin, ConsentRecord answer) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!writable) return false;
  answers[std::string(origin)] = answer;
  return true;
}

bool FakeConsentStore::list(std::vector<ConsentEntry>& entries) {
  std::lock_guard<std::mutex> lock(mutex);
  entries.clear();
  if (!readable) return false;
  for (const auto& [origin, answer] : answers) entries.push_back({origin, answer});
  return true;
}

bool FakeConsentStore::revoke(std::string_view origin, bool& found) {
  std::lock_guard<std::mutex> lock(mutex);
  found = answers.erase(std::string(origin)) > 0;
  return true;
}

ConsentChoice FakeConsentDialog::ask(const ConsentQuestion& question, std::string& whyOut) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  asked_.push_back(question.origin);
  if (loadsNow) loadsAtQuestion.push_back(loadsNow());
  changed_.notify_all();
  changed_.wait(lock, [&] { return !held_; });
  if (answer == ConsentChoice::Unavailable) whyOut = why;
  return answer;
}

std::vector<std::string> FakeConsentDialog::asked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_;
}

void FakeConsentDialog::hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void FakeConsentDialog::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = false;
  changed_.notify_all();
}

bool FakeConsentDialog::waitForQuestions(std::size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return asked_.size() >= n; });
}

}  // namespace vt::test
