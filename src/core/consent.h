// The person decides which sites may use their keys. Where the machine has
// no AllowedOrigins, a page's first call asks the person; a machine policy
// always wins:
//   AllowedOrigins present   only those sites are served, nobody is asked
//   ConsentMode "deny"       no page is served, nobody is asked
//   ConsentMode "ask"/none   the person is asked, once per site, unless they
//                            answered before ("Always allow" or "Deny")
//   ConsentMode other        a bad configuration: no page is served
// Local code is never asked. A page whose address cannot be read, or whose
// frames are of different sites, is refused without asking (an
// administrator allows cross-site frames with AllowedOrigins).
//
// "Allow once" serves the site for the life of the control object that
// asked: the object in that page (COM), the connection of that page (the
// native host), the one call (vartok-cli). It is never written down.
//
// At most one question is open for a site at a time, in a process and
// across the person's processes (Internet Explorer's tabs, vartok-cli):
// another call for the same site while it is open is refused with -10006
// (it does not wait: a page's thread blocked on another page's dialog would
// hang that page).
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/env.h"
#include "core/status.h"
#include "platform/consent_dialog.h"
#include "platform/consent_store.h"

namespace vt {

enum class ConsentMode { Ask, Deny, Bad };

// ConsentMode under HKLM\SOFTWARE\Orvane\VartokPolicy (on Linux the same key
// of /etc/vartok/vartok.reg): REG_SZ "ask" or "deny", any case; missing is
// "ask"; anything else (another type, another text) is Bad.
ConsentMode readConsentMode(Registry& registry);

// The sites that have a question open, for a whole process and, with
// `acrossProcesses`, for the person's session (platform/question_lock.h).
class OpenQuestions {
 public:
  explicit OpenQuestions(bool acrossProcesses = false) : acrossProcesses_(acrossProcesses) {}
  bool acrossProcesses() const { return acrossProcesses_; }
  // False when `origin` already has one open.
  bool open(const std::string& origin);
  void close(const std::string& origin);

 private:
  const bool acrossProcesses_;
  std::mutex mutex_;
  std::set<std::string> open_;
};

// What a process asks with: the person's store, the dialog, the questions
// open. Tests hand fakes of their own.
struct ConsentServices {
  ConsentStore& store;
  ConsentDialog& dialog;
  OpenQuestions& questions;
};
ConsentServices& systemConsentServices();

// The sites a control object was allowed once.
class AllowedOnce {
 public:
  bool has(const std::string& origin) const;
  void add(const std::string& origin);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> origins_;
};

// A refusal's code and the description a page is shown (the message
// table's unless the refusal has words of its own).
struct Admission {
  StatusCode code = status::kOk;
  std::u16string description;  // empty: the message table's text for code
};

// The consent decision for a page at `origins` (every origin between the
// page and the window; empty when they cannot be read) whose machine has no
// AllowedOrigins: serve (kOk) or refuse (kPageNotAllowed, with one log
// record saying why). `services` null: nobody can be asked, a denial.
// `ownerWindow` owns the dialog (Windows).
Admission decideConsent(const Env& env, ConsentServices* services, AllowedOnce* once,
                        const std::vector<std::string>& origins, void* ownerWindow);

// Whether decideConsent could serve the page without a refusal: true where
// it would serve, or would put the question (which is not put here). For
// the browsers' handshake, which tells a page only whether it may go on.
bool consentMayServe(const Env& env, ConsentServices* services, AllowedOnce* once,
                     const std::vector<std::string>& origins);

}  // namespace vt
