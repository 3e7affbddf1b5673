// The person's answers and dialog as tests play them: a store in memory that
// can be made unreadable, and a dialog that answers what it is told (and can
// be held open until a test lets it go).
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/consent.h"

namespace vt::test {

class FakeConsentStore : public ConsentStore {
 public:
  bool lookup(std::string_view origin, std::optional<ConsentRecord>& answer) override;
  bool remember(std::string_view origin, ConsentRecord answer) override;
  bool list(std::vector<ConsentEntry>& entries) override;
  bool revoke(std::string_view origin, bool& found) override;
  std::string where() const override { return "the test's store"; }
  std::string lastError() const override { return "the test made it unreadable"; }

  std::map<std::string, ConsentRecord> answers;
  bool readable = true;
  bool writable = true;
  mutable std::mutex mutex;
};

class FakeConsentDialog : public ConsentDialog {
 public:
  ConsentChoice ask(const ConsentQuestion& question, std::string& why) noexcept override;
  // The questions asked so far (their origins).
  std::vector<std::string> asked() const;
  // The module loads counted when each question was put (nothing may be
  // loaded before the answer).
  std::function<int()> loadsNow;
  std::vector<int> loadsAtQuestion;

  ConsentChoice answer = ConsentChoice::Deny;
  std::string why = "no display";
  // While held, a question waits in ask() until release().
  void hold();
  void release();
  // Waits until `n` questions have been put; false after 30 s without them.
  bool waitForQuestions(std::size_t n);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> asked_;
  bool held_ = false;
};

struct FakeConsent {
  FakeConsentStore store;
  FakeConsentDialog dialog;
  OpenQuestions questions;
  ConsentServices services{store, dialog, questions};
};

}  // namespace vt::test
