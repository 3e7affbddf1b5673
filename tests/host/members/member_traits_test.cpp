// Every member does at its edge what its row of the member table says: one
// open to every caller runs for a page the policy refuses, without asking who
// calls, and changes nothing; any other refuses that page before a module is
// loaded and reports the refusal its own way. The members are taken from the
// table itself (through the hosts' table, which calls each), so a member
// added later is covered too.
#include <iterator>

#include "core/error_no.h"
#include "core/member_traits.h"
#include "host/members/member_table.h"
#include "host/members/secret_args.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

class RefusedPage : public Caller {
 public:
  int asked = 0;
  CallerContext context() override {
    ++asked;
    CallerContext c = CallerContext::page({}, MissingPolicy::AllowAll);
    c.addresses.push_back("https://evil.example/enrol.html");
    return c;
  }
};

class MemberTraitsAtTheEdge : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    addFakeType(u"KeyA_01", u"c:\\keys\\a.dll");
    setOriginPolicy({u"https://bank.example"});
  }
};

TEST_F(MemberTraitsAtTheEdge, EachMemberDoesWhatItsTraitsSay) {
  ASSERT_EQ(host::members().size(), std::size(kMemberTraits));
  for (const host::Member& m : host::members()) {
    const MemberTraits& traits = traitsOf(static_cast<MemberId>(m.dispid));
    SCOPED_TRACE(m.name);
    ASSERT_STREQ(traits.name, m.name);
    RefusedPage page;
    Control sited(env, &page);
    host::SecretArgs args;
    for (const host::Param& p : m.params) {
      if (p.kind == host::ParamKind::Text) args.addText(SecretWide(u"01", 2));
      else args.addNumber(7);
    }
    setErrorNo(-7);
    takeErrorInfo();
    const int loadsBefore = modules.loads();
    host::CallResult r;
    m.call(sited, args, r);
    const auto info = takeErrorInfo();
    EXPECT_EQ(modules.loads(), loadsBefore) << "no module is loaded for a refused page, nor by an open member";
    if (traits.open) {
      EXPECT_EQ(page.asked, 0) << "an open member does not ask who calls";
      EXPECT_EQ(r.hr, kSOk);
      EXPECT_EQ(errorNo(), -7) << "an open member changes nothing";
      EXPECT_FALSE(info);
      continue;
    }
    EXPECT_GT(page.asked, 0) << "the caller is asked for first";
    EXPECT_EQ(errorNo(), status::kPageNotAllowed);
    switch (traits.report) {
      case Report::ErrorInfo:
        EXPECT_EQ(r.hr, status::kPageNotAllowed);
        EXPECT_TRUE(info) << "the refusal is raised with its message";
        break;
      case Report::HResultOnly:
        EXPECT_EQ(r.hr, status::kPageNotAllowed);
        EXPECT_FALSE(info);
        break;
      case Report::ErrorNoOnly:
        EXPECT_EQ(r.hr, kSOk);
        EXPECT_FALSE(info);
        break;
      case Report::None: ADD_FAILURE() << "a member that admits its caller reports a refusal somehow"; break;
    }
  }
}

}  // namespace
}  // namespace vt::test
