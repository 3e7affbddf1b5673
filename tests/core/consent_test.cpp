// The person decides: a page on a machine with no origin policy is asked
// about at its first call, before anything is loaded; the answer is kept as
// the person chose; a machine policy always wins.
#include <memory>
#include <thread>

#include "core/consent.h"
#include "core/error_no.h"
#include "core/member_edge.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"
#include "support/fake_consent.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

// A page as a host that asks the person sees it.
FixedCaller pageAt(std::vector<std::string> addresses) {
  // MissingPolicy::Ask is what lets these callers reach the dialog. The same address under
  // MissingPolicy::DenyAll is refused without a question, as the last row of
  // OnlyAReadablePageOfOneSiteIsAsked shows.
  return FixedCaller(CallerContext::page(std::move(addresses), MissingPolicy::Ask));
}

// Labels the rounds in SCOPED_TRACE output. The switch has no default, so a compiler that checks
// enum switches can point out a newly added choice.
const char* choiceName(ConsentChoice c) {
  switch (c) {
    case ConsentChoice::Once: return "Allow once";
    case ConsentChoice::Always: return "Always allow this site";
    case ConsentChoice::Deny: return "Deny";
    case ConsentChoice::Unavailable: return "no dialog";
  }
  return "?";
}

// Wires a fake dialog and a fake answer store into the control environment. GoogleTest builds a
// new fixture for each test, so questions, kept answers and load counts start afresh. Most tests
// judge a call through served() and then look at the dialog, the store or the log to see why it
// went that way.
class ConsentTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    addFakeType(u"KeyA_01", u"c:\\keys\\a.dll");  // an allowed call gets as far as the export lookup
    // The environment holds a plain pointer, so the fake must outlive the control objects made
    // from it. Objects local to a test body die before the fixture does, which keeps that order.
    env.consent = &fake.services;
    // The dialog calls this when a question is put, so loadsAtQuestion shows how many modules had
    // been loaded by then.
    fake.dialog.loadsNow = [this] { return modules.loads(); };
  }
  // A new control object, as a new page (or a reloaded one) makes.
  std::unique_ptr<Control> object(Caller& caller) { return std::make_unique<Control>(env, &caller); }
  // Whether a call of checkDriver reached the module (errorNo is the refusal otherwise).
  bool served(Control& c) {
    // The loader counts over the whole test, so only the rise during this call matters. Every
    // served call must therefore load a module anew, the second call of one object included; a
    // control that kept its module loaded between calls would look refused here.
    const int before = modules.loads();
    int32_t v = 0;
    // checkDriver returns kSOk even to a refused page and leaves the outcome in errorNo.
    // GetIDValue differs: its return value is the status itself.
    EXPECT_EQ(c.checkDriver(In(u"01"), &v), kSOk);
    const bool reached = modules.loads() > before;
    // Ties the two signs together: a load without kPageNotAllowed, or kPageNotAllowed without a
    // load. Any other pairing fails, whichever test made the call.
    EXPECT_EQ(reached, errorNo() != status::kPageNotAllowed) << "a refusal is -10006 and loads nothing";
    return reached;
  }
  // The ASSERT leaves only this helper when the write fails; the calling test carries on.
  void setConsentMode(const char16_t* mode) {
    ASSERT_EQ(writeString(registry, Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy", u"ConsentMode", mode),
              kRegOk);
  }

  FakeConsent fake;
  FixedCaller bank = pageAt({"https://bank.example/enrol.html"});
};

// Each round makes three calls: two on one object and one on a new object for the same page.
// Together they separate what the object remembers from what the store keeps.
TEST_F(ConsentTest, EveryAnswerServesAndIsKeptAsThePersonChose) {
  struct Case {
    ConsentChoice answer;
    bool served;                // the asking call, and the same object's next one
    bool newObjectAsksAgain;    // a new page of the same site
    bool newObjectServed;       // by its answer, or by the dialog answering the same again
    // nullopt means the store must hold no entry for the site.
    std::optional<ConsentRecord> kept;
  };
  // Take the Once row: the first call asks and is served, the second is served from the object's
  // memory with the count still 1, and the new object asks again because nothing was kept. In the
  // Always row the new object is served from the stored Allow and the count stays 1.
  const Case cases[] = {
      {ConsentChoice::Once, true, true, true, std::nullopt},  // asked again, and allowed again
      {ConsentChoice::Always, true, false, true, ConsentRecord::Allow},
      {ConsentChoice::Deny, false, false, false, ConsentRecord::Deny},
      {ConsentChoice::Unavailable, false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(choiceName(c.answer));
    // A fresh dialog and store for each round, since an Always or Deny kept by one round would
    // answer the next one's question. It is declared before page and next, so it outlives both.
    FakeConsent local;
    env.consent = &local.services;
    local.dialog.loadsNow = [this] { return modules.loads(); };
    local.dialog.answer = c.answer;
    auto page = object(bank);
    // The loader is shared by the rounds, so the count is above zero once an earlier round was
    // served. The question is compared with this baseline, not with 0.
    const int loadsBefore = modules.loads();
    EXPECT_EQ(served(*page), c.served);
    // ASSERT, because front() on the next line needs at least one recorded question.
    ASSERT_EQ(local.dialog.asked(), std::vector<std::string>{"https://bank.example"}) << "the origin, exactly";
    EXPECT_EQ(local.dialog.loadsAtQuestion.front(), loadsBefore) << "nothing is loaded before the answer";
    EXPECT_EQ(served(*page), c.served) << "the same object again";
    // Taken before the new object calls, so that a question of that object shows up as growth
    // beyond it.
    const std::size_t askedAfterTwo = local.dialog.asked().size();
    EXPECT_EQ(askedAfterTwo, c.answer == ConsentChoice::Unavailable ? 2u : 1u)
        << "an answer is not asked again by the same object; a dialog that could not be shown is";
    auto next = object(bank);
    EXPECT_EQ(served(*next), c.newObjectServed);
    EXPECT_EQ(local.dialog.asked().size() > askedAfterTwo, c.newObjectAsksAgain);
    auto it = local.store.answers.find("https://bank.example");
    // A missing entry becomes nullopt, which lets the answers that keep nothing share one
    // comparison with those that do.
    EXPECT_EQ(it == local.store.answers.end() ? std::nullopt : std::optional<ConsentRecord>(it->second), c.kept);
  }
}

// Goes through GetIDValue where served() uses checkDriver, so the order of question and load is
// checked on a second member too.
TEST_F(ConsentTest, NothingIsLoadedBeforeTheAnswer) {
  fake.dialog.answer = ConsentChoice::Once;
  Bstr id = nullptr;
  auto page = object(bank);
  page->GetIDValue(In(u"01"), In(u"SN"), &id);
  take(id);
  // Exactly one question, and a size that makes the index below valid.
  ASSERT_EQ(fake.dialog.loadsAtQuestion.size(), 1u);
  EXPECT_EQ(fake.dialog.loadsAtQuestion[0], 0);
  EXPECT_EQ(modules.loads(), 1) << "and loaded after it";
}

TEST_F(ConsentTest, ADialogThatCannotBeShownIsADenialWithItsOwnMessage) {
  fake.dialog.answer = ConsentChoice::Unavailable;
  fake.dialog.why = "no display";
  auto page = object(bank);
  Bstr id = nullptr;
  EXPECT_EQ(page->GetIDValue(In(u"01"), In(u"SN"), &id), status::kPageNotAllowed);
  // The output string is set on a refusal too; the caller gets the text "(null)".
  EXPECT_EQ(take(id), u"(null)");
  EXPECT_EQ(modules.loads(), 0);
  auto info = takeErrorInfo();
  // ASSERT, since the description is read through info next.
  ASSERT_TRUE(info);
  // The dialog's reason, "no display", has to turn up in both the error description and the log
  // record.
  EXPECT_EQ(info->description,
            u"The page is not allowed to use this control. The question to allow it could not be shown (no display).");
  // Compares the whole log, so a second record would fail the test as well.
  EXPECT_EQ(logText(), logRecord("vartok: _consent",
                                 "page not allowed (the question could not be shown: no display): origin = "
                                 "https://bank.example"));
  EXPECT_TRUE(fake.store.answers.empty()) << "never taken as an answer";
}

TEST_F(ConsentTest, ARememberedAnswerIsNotAskedAgainUntilWithdrawn) {
  // Answers are put straight into the store under the origin, the key a control looks up; the
  // page's path is no part of it.
  fake.store.answers["https://bank.example"] = ConsentRecord::Deny;
  fake.store.answers["https://shop.example"] = ConsentRecord::Allow;
  FixedCaller shop = pageAt({"https://shop.example/pay"});
  EXPECT_FALSE(served(*object(bank)));
  EXPECT_TRUE(served(*object(shop)));
  EXPECT_TRUE(fake.dialog.asked().empty());
  EXPECT_NE(logText().find("page not allowed (the person denied this site): origin = https://bank.example"),
            std::string::npos);

  bool found = false;
  // Withdrawing removes the stored Deny, so the next object finds no answer and falls back to the
  // dialog. Once then lets it through, and the single recorded question belongs to this last call.
  ASSERT_TRUE(fake.store.revoke("https://bank.example", found));
  fake.dialog.answer = ConsentChoice::Once;
  EXPECT_TRUE(served(*object(bank))) << "withdrawn: asked again";
  EXPECT_EQ(fake.dialog.asked(), std::vector<std::string>{"https://bank.example"});
}

// AllowedOrigins wins over the person's answers both ways, and with it
// nobody is asked.
TEST_F(ConsentTest, AMachinePolicyOverridesThePersonBothWays) {
  struct Case {
    const char* name;
    std::vector<std::u16string> policy;
    std::optional<ConsentRecord> remembered;
    bool served;
  };
  // In the first two rows policy and remembered answer contradict each other, so the result shows
  // which one decided. The empty list is a policy too: it lists nobody and refuses even a
  // remembered Allow, unlike a machine with no policy, where the page would be asked about.
  const Case cases[] = {
      {"listed, though the person denied it", {u"https://bank.example"}, ConsentRecord::Deny, true},
      {"not listed, though the person allowed it", {u"https://other.example"}, ConsentRecord::Allow, false},
      {"not listed, never answered", {u"https://other.example"}, std::nullopt, false},
      {"an empty policy", {}, ConsentRecord::Allow, false},
  };
  // The dialog would allow the page, so a refused row cannot be put down to the dialog's answer.
  fake.dialog.answer = ConsentChoice::Always;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setOriginPolicy(c.policy);
    // Drops the previous row's answer; a row without one must find the store empty.
    fake.store.answers.clear();
    if (c.remembered) fake.store.answers["https://bank.example"] = *c.remembered;
    EXPECT_EQ(served(*object(bank)), c.served);
    // The dialog is shared by the rows, so this covers the questions of all rows so far.
    EXPECT_TRUE(fake.dialog.asked().empty());
  }
}

TEST_F(ConsentTest, ConsentModeTurnsAskingOffAndAnythingElseIsABadConfiguration) {
  struct Case {
    const char* name;
    std::optional<std::u16string> mode;
    // Serves for both checks: the dialog answers Once, so a row that is asked is also served.
    bool asked;
    const char* refusal;  // in the log, when refused without asking
  };
  const Case cases[] = {
      {"missing: ask", std::nullopt, true, nullptr},
      {"ask", u"ask", true, nullptr},
      {"Ask, any case", u"Ask", true, nullptr},
      {"deny", u"deny", false, "ConsentMode is deny, no origin policy"},
      {"DENY", u"DENY", false, "ConsentMode is deny, no origin policy"},
      {"another word", u"always", false, "bad ConsentMode: neither ask nor deny"},
      {"empty", u"", false, "bad ConsentMode: neither ask nor deny"},
  };
  // Once keeps nothing, so each row starts without a stored answer. With Always, the first row
  // would store Allow and the later "ask" rows would no longer be asked.
  fake.dialog.answer = ConsentChoice::Once;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the whole key, so no row inherits the mode of the one before and the "missing" row
    // really has no value.
    registry.deleteTree(Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy");
    if (c.mode) setConsentMode(c.mode->c_str());
    // The log starts empty for each row, because the refusal below is compared with the entire
    // file.
    std::filesystem::remove(logFile());
    const std::size_t before = fake.dialog.asked().size();
    EXPECT_EQ(served(*object(bank)), c.asked);
    EXPECT_EQ(fake.dialog.asked().size() > before, c.asked);
    if (c.refusal)
      EXPECT_EQ(logText(), logRecord("vartok: _consent", std::string("page not allowed (") + c.refusal +
                                                             "): origin = https://bank.example"));
  }
  // A value of another type is no setting an administrator could mean.
  registry.deleteTree(Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy");
  ASSERT_EQ(writeDword(registry, Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy", u"ConsentMode", 1), kRegOk);
  // A DWORD is reported as Bad, not taken for a missing value, which would mean asking. The call
  // below is then refused although the dialog would allow it.
  EXPECT_EQ(readConsentMode(registry), ConsentMode::Bad);
  EXPECT_FALSE(served(*object(bank)));
}

// Who may be asked: pages of one site whose addresses can be read.
TEST_F(ConsentTest, OnlyAReadablePageOfOneSiteIsAsked) {
  // asked and served are separate columns because local code is served without a question.
  struct Case {
    const char* name;
    FixedCaller caller;
    bool asked;
    bool served;
  };
  // Not const, since object() takes a Caller by non-const reference. In the same-site row ":443"
  // is the default https port, so both addresses have one origin and a single question is put.
  Case cases[] = {
      {"local code", FixedCaller(CallerContext::local()), false, true},
      {"an address that cannot be read", FixedCaller(CallerContext::unreadablePage(MissingPolicy::Ask)), false, false},
      {"a page with no address", pageAt({}), false, false},
      {"an address with no origin", pageAt({"about:blank"}), false, false},
      {"a frame of another site", pageAt({"https://bank.example/", "https://ads.example/f"}), false, false},
      {"a frame of the same site", pageAt({"https://bank.example/", "https://bank.example:443/f"}), true, true},
      {"a host that serves no page without a policy",
       FixedCaller(CallerContext::page({"https://bank.example/"}, MissingPolicy::DenyAll)), false, false},
  };
  // Once leaves the store empty, so the DenyAll row after the same-site row is not answered by a
  // kept Allow.
  fake.dialog.answer = ConsentChoice::Once;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = fake.dialog.asked().size();
    EXPECT_EQ(served(*object(c.caller)), c.served);
    EXPECT_EQ(fake.dialog.asked().size() > before, c.asked);
  }
}

TEST_F(ConsentTest, WhereNobodyCanBeAskedOrTheAnswersCannotBeReadThePageIsRefused) {
  // The dialog is ready to allow, so both refusals below must come from the setup and not from an
  // answer.
  fake.dialog.answer = ConsentChoice::Always;
  fake.store.readable = false;
  EXPECT_FALSE(served(*object(bank)));
  EXPECT_TRUE(fake.dialog.asked().empty()) << "an answer that cannot be read is a denial, not a question";
  // The store is made readable again, so the second refusal has one cause: no consent services.
  fake.store.readable = true;
  env.consent = nullptr;
  EXPECT_FALSE(served(*object(bank))) << "no dialog at all";
  EXPECT_NE(logText().find("page not allowed (nobody can be asked here)"), std::string::npos);
}

// The store takes nothing, so the second call can be served without a question only from what the
// object itself remembers.
TEST_F(ConsentTest, AnAnswerThatCannotBeKeptStillServesThisObjectOnly) {
  fake.store.writable = false;
  fake.dialog.answer = ConsentChoice::Always;
  auto page = object(bank);
  EXPECT_TRUE(served(*page));
  EXPECT_TRUE(served(*page));
  EXPECT_EQ(fake.dialog.asked().size(), 1u);
  EXPECT_NE(logText().find("the answer cannot be kept"), std::string::npos);
}

// These members succeed on a page nobody has answered for, and none of them opens the dialog.
TEST_F(ConsentTest, OpenMembersNeverAsk) {
  auto page = object(bank);
  int32_t no = 0;
  EXPECT_EQ(page->get_errorNo(&no), kSOk);
  Bstr b = nullptr;
  EXPECT_EQ(page->get_Version(&b), kSOk);
  take(b);
  EXPECT_EQ(page->getDevicePID(&b), kSOk);
  take(b);
  EXPECT_TRUE(fake.dialog.asked().empty());
}

// Two pages of one site at once: one question; the other page is refused
// while it is open, and served once the person has said "always". Another
// site is asked beside it.
TEST_F(ConsentTest, TwoPagesAskingAtOnceGetOneQuestion) {
  // GetIDValue's HRESULT is the call's own status (errorNo is the
  // process's): -10006 refused, -10001 served (the fake has no export).
  auto call = [](Control& c) {
    Bstr b = nullptr;
    const HResult hr = c.GetIDValue(In(u"01"), In(u"SN"), &b);
    take(b);
    takeErrorInfo();
    return hr;
  };
  fake.dialog.answer = ConsentChoice::Always;
  // Keeps the dialog open until release(), so the second page's call surely falls while the
  // question is pending.
  fake.dialog.hold();
  auto first = object(bank);
  // Written by the thread and read only after join(), which makes the write visible without a
  // lock.
  HResult firstHr = 0;
  std::thread asking([&] { firstHr = call(*first); });
  // FAIL returns from the test at once, and destroying a joinable std::thread ends the process.
  // The dialog must be released and the thread joined first.
  if (!fake.dialog.waitForQuestions(1)) {
    fake.dialog.release();
    asking.join();
    FAIL() << "the first page was never asked";
  }

  // Another path on the same origin, so it counts as the same site.
  FixedCaller bankAgain = pageAt({"https://bank.example/other.html"});
  auto second = object(bankAgain);
  // The call must come back at once. If it waited for the open question it would hang, because
  // release() follows further down on this same thread.
  EXPECT_EQ(call(*second), status::kPageNotAllowed) << "refused while the question is open";
  EXPECT_EQ(fake.dialog.asked().size(), 1u);

  FixedCaller shop = pageAt({"https://shop.example/"});
  auto third = object(shop);
  HResult thirdHr = 0;
  std::thread other([&] { thirdHr = call(*third); });
  // EXPECT, not ASSERT: a failure here must still reach release() and both joins.
  EXPECT_TRUE(fake.dialog.waitForQuestions(2)) << "another site is asked beside it";
  fake.dialog.release();
  asking.join();
  other.join();
  // kExportMissing means the call got past the consent check and stopped at the export lookup.
  EXPECT_EQ(firstHr, status::kExportMissing);
  EXPECT_EQ(thirdHr, status::kExportMissing);
  EXPECT_NE(logText().find("page not allowed (a question for this site is already open): origin = https://bank.example"),
            std::string::npos);
  // The same object that was refused above is now served, so a refusal during an open question is
  // not remembered as a denial.
  EXPECT_EQ(call(*second), status::kExportMissing) << "answered always: served without a question";
  EXPECT_EQ(fake.dialog.asked().size(), 2u);
}

}  // namespace
}  // namespace vt::test
