/*
 * Decides whether a web page may be served by asking the person, and remembers the answer. The
 * page's addresses are reduced to one common origin, then the machine's mode, the origins already
 * allowed on this object, and the stored answers are consulted in that order; the first that
 * settles the matter ends the decision. Only when none does is a dialog shown, with the origin
 * marked as open so that a second question for it is refused meanwhile. The same path also serves
 * a dry run that stops just before the question.
 */
#include "core/consent.h"

#include <algorithm>
#include <optional>

#include "codec/utf8.h"
#include "core/diagnostic_log.h"
#include "core/origin_policy.h"
#include "platform/question_lock.h"
#include "platform/registry.h"

namespace vt {

namespace {

constexpr const char* kLogTag = "vartok: _consent";
constexpr std::u16string_view kModeValue = u"ConsentMode";

// Letters outside A-Z stay as they are, so the result does not depend on the system's locale.
std::u16string lowerAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// Holds a site's question open for its scope.
class QuestionOpen {
 public:
  QuestionOpen(OpenQuestions& questions, const std::string& origin)
      : questions_(questions), origin_(origin), held_(questions.open(origin)) {}
  // An object that did not get the origin must not close it: it would release the question another
  // call still has open.
  ~QuestionOpen() {
    if (held_) questions_.close(origin_);
  }
  QuestionOpen(const QuestionOpen&) = delete;
  QuestionOpen& operator=(const QuestionOpen&) = delete;
  bool held() const { return held_; }

 private:
  OpenQuestions& questions_;
  // A reference, so the caller's string must outlive this object.
  const std::string& origin_;
  bool held_;
};

}  // namespace

ConsentMode readConsentMode(Registry& registry) {
  std::unique_ptr<RegKey> key;
  if (registry.openKey(Hive::LocalMachine, kOriginPolicyKey, RegAccess::QueryValue, key) != kRegOk) {
    // No key is no setting; a key that exists but cannot be opened is
    // judged by the origin policy's own reading of it.
    return ConsentMode::Ask;
  }
  RegType type = RegType::None;
  std::vector<uint8_t> data;
  const RegStatus s = key->queryValue(kModeValue, type, data, 64);
  if (s == kRegNotFound) return ConsentMode::Ask;
  // A value that is present but unreadable or not a string counts as Bad, which refuses, and not
  // as a missing setting, which asks.
  if (s != kRegOk || type != RegType::Sz) return ConsentMode::Bad;
  std::u16string text = unitsOf(data);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  // "Deny" and "DENY" therefore read the same as "deny"; an empty text matches neither word and is
  // Bad.
  text = lowerAscii(std::move(text));
  if (text == u"ask") return ConsentMode::Ask;
  if (text == u"deny") return ConsentMode::Deny;
  return ConsentMode::Bad;
}

bool OpenQuestions::open(const std::string& origin) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The insertion itself is the test: it reports false when the origin is already there, so two
  // threads cannot both get the question.
  return open_.insert(origin).second;
}

void OpenQuestions::close(const std::string& origin) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(origin);
}

// Function-local statics are built once, on first use, even with several threads calling, so all
// callers share one set of open questions. That set comes first because the services are built
// from it.
ConsentServices& systemConsentServices() {
  static OpenQuestions questions(true);
  static ConsentServices services{systemConsentStore(), systemConsentDialog(), questions};
  return services;
}

bool AllowedOnce::has(const std::string& origin) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

void AllowedOnce::add(const std::string& origin) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) origins_.push_back(origin);
}

namespace {

// The decision; with `ask` false, a call that would put the question is
// counted as served and nobody is asked (nothing is remembered either).
Admission consentDecision(const Env& env, ConsentServices* services, AllowedOnce* once,
                          const std::vector<std::string>& urls, void* ownerWindow, bool ask) {
  // Logs the reason and returns a refusal with an empty description; only a dialog that could not
  // be shown gets a description, at the end.
  auto refuse = [&](const char* why, const std::string& shown) {
    env.log.write(kLogTag, "page not allowed (%s): origin = %s", why, shown.c_str());
    return Admission{status::kPageNotAllowed, {}};
  };
  if (urls.empty()) return refuse("its address cannot be read, no origin policy", "(no page address)");
  std::vector<std::string> origins;
  for (const std::string& url : urls) {
    std::optional<std::string> origin = originOf(url);
    if (!origin) return refuse("its address names no site, no origin policy", "(no origin)");
    origins.push_back(std::move(*origin));
  }
  const std::string& origin = origins.front();
  // One question can name only one site: a page of one origin inside a frame of another is refused
  // without asking.
  for (const std::string& other : origins)
    if (other != origin) return refuse("frames of different sites, no origin policy", other);

  // The mode is read afresh on each call and before any remembered answer, so a change to deny
  // also stops sites that were allowed earlier.
  switch (readConsentMode(env.registry)) {
    case ConsentMode::Ask: break;
    case ConsentMode::Deny: return refuse("ConsentMode is deny, no origin policy", origin);
    case ConsentMode::Bad: return refuse("bad ConsentMode: neither ask nor deny", origin);
  }
  // Comes before the store, so an origin already allowed on this object is served without a
  // lookup.
  if (once && once->has(origin)) return {};
  if (!services) return refuse("nobody can be asked here", origin);

  std::optional<ConsentRecord> remembered;
  // A failed lookup is kept apart from finding no answer: the first refuses, the second leaves
  // `remembered` empty and goes on to the question.
  if (!services->store.lookup(origin, remembered)) {
    const std::string why = "the person's answers cannot be read: " + services->store.lastError();
    return refuse(why.c_str(), origin);
  }
  if (remembered == ConsentRecord::Allow) return {};
  if (remembered == ConsentRecord::Deny) return refuse("the person denied this site", origin);

  // Placed ahead of the locks and the dialog, so a dry run leaves no trace of an open question.
  if (!ask) return {};
  // Lives until the function returns, so the origin stays open while the dialog is up and while
  // the answer is stored.
  QuestionOpen question(services->questions, origin);
  if (!question.held()) return refuse("a question for this site is already open", origin);
  // Declared outside the block below so that the lock is still held during the dialog.
  std::unique_ptr<QuestionLock> elsewhere;
  if (services->questions.acrossProcesses()) {
    bool busy = false;
    elsewhere = lockQuestion(origin, busy);
    if (!elsewhere)
      return refuse(busy ? "a question for this site is already open" : "the question's lock cannot be had", origin);
  }
  std::string why;
  const ConsentChoice choice = services->dialog.ask(ConsentQuestion{origin, ownerWindow}, why);
  switch (choice) {
    case ConsentChoice::Once:
      env.log.write(kLogTag, "the person allowed the site once: origin = %s", origin.c_str());
      if (once) once->add(origin);
      return {};
    case ConsentChoice::Always:
      env.log.write(kLogTag, "the person allowed the site always: origin = %s", origin.c_str());
      // A failed write is only logged; the person's answer still counts for this call, and the
      // same holds for a denial.
      if (!services->store.remember(origin, ConsentRecord::Allow))
        env.log.write(kLogTag, "the answer cannot be kept (%s): origin = %s", services->store.lastError().c_str(),
                      origin.c_str());
      if (once) once->add(origin);  // served for this object even when it could not be kept
      return {};
    case ConsentChoice::Deny:
      if (!services->store.remember(origin, ConsentRecord::Deny))
        env.log.write(kLogTag, "the answer cannot be kept (%s): origin = %s", services->store.lastError().c_str(),
                      origin.c_str());
      return refuse("the person denied it", origin);
    case ConsentChoice::Unavailable: break;
  }
  const std::string reason = "the question could not be shown: " + (why.empty() ? std::string("no dialog") : why);
  // Called for its log line alone; the result is dropped in favour of the one below, which carries
  // a description.
  refuse(reason.c_str(), origin);
  std::u16string description =
      u"The page is not allowed to use this control. The question to allow it could not be shown";
  // A reason that is malformed UTF-8 or empty is left out, and the sentence simply ends with its
  // full stop.
  if (auto w = utf8ToUtf16(why); w && !w->empty()) description += u" (" + *w + u")";
  description += u".";
  return Admission{status::kPageNotAllowed, std::move(description)};
}

}  // namespace

Admission decideConsent(const Env& env, ConsentServices* services, AllowedOnce* once,
                        const std::vector<std::string>& urls, void* ownerWindow) {
  return consentDecision(env, services, once, urls, ownerWindow, true);
}

bool consentMayServe(const Env& env, ConsentServices* services, AllowedOnce* once,
                     const std::vector<std::string>& urls) {
  // The owner window can be null because a dry run returns before the dialog, the only place that
  // uses it.
  return consentDecision(env, services, once, urls, nullptr, false).code == status::kOk;
}

}  // namespace vt
