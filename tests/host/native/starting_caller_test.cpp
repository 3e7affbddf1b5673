// The caller a browser names when it starts the host: only the extension's
// own IDs, in the shape each browser passes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/native/extension_ids.h"
#include "host/native/starting_caller.h"

namespace vt::native {
namespace {

// One argument list and the verdict expected for it. The name also becomes the generated test's
// name, so it has to be unique in the list and made of letters, digits and underscores.
struct CallerCase {
  const char* name;
  // The arguments alone: no program name stands before them, so the browser's first argument is at
  // index 0.
  std::vector<std::string> args;
  bool served;
};
void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

// The closing slash is part of the value: the cases below refuse the same ID without it, and with
// an "x" after it.
const std::string kOurs = std::string("chrome-extension://") + kChromiumExtensionId + "/";
std::string capitals(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

class StartingCaller : public ::testing::TestWithParam<CallerCase> {};

TEST_P(StartingCaller, IsServedOnlyWhenItIsTheExtension) {
  const CallerCase& c = GetParam();
  // The views borrow the characters of c.args, which the test parameter keeps alive for the whole
  // test.
  const std::vector<std::string_view> views(c.args.begin(), c.args.end());
  const std::optional<std::string> refusal = refuseStartingCaller(views);
  // An empty optional means served, and a value is the text of the refusal, hence the negation.
  EXPECT_EQ(!refusal.has_value(), c.served) << (refusal ? *refusal : "served");
  if (refusal) {
    EXPECT_FALSE(refusal->empty());
    EXPECT_EQ(refusal->find('\n'), std::string::npos) << "one line on standard error";
  }
}

// Position decides as much as content. The Chromium origin comes first, with at most a numeric
// --parent-window after it; the Firefox ID comes second and last, after a manifest path. Swapping
// the two, leaving out the path or adding a third argument is refused, and so is a change of
// letter case in either ID.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartingCaller,
    ::testing::Values(
        CallerCase{"chromium", {kOurs}, true},
        CallerCase{"chromium_on_windows_with_its_window", {kOurs, "--parent-window=132456"}, true},
        CallerCase{"firefox", {"/home/u/.mozilla/native-messaging-hosts/com.orvane.vartok.json", kFirefoxExtensionId},
                   true},
        CallerCase{"firefox_on_windows", {"C:\\Program Files\\Vartok\\com.orvane.vartok.firefox.json",
                                          kFirefoxExtensionId}, true},
        CallerCase{"nothing", {}, false},
        CallerCase{"another_chromium_extension", {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}, false},
        CallerCase{"our_id_without_the_slash", {std::string("chrome-extension://") + kChromiumExtensionId}, false},
        CallerCase{"our_id_with_a_path", {kOurs + "x"}, false},
        CallerCase{"our_id_in_capitals", {"chrome-extension://" + capitals(kChromiumExtensionId) + "/"}, false},
        CallerCase{"our_id_with_more_after_it", {kOurs, "--parent-window=1", "x"}, false},
        CallerCase{"our_id_with_another_flag", {kOurs, "--debug"}, false},
        CallerCase{"a_parent_window_that_is_no_number", {kOurs, "--parent-window=1x"}, false},
        CallerCase{"another_add_on", {"/tmp/m.json", "evil@example.com"}, false},
        CallerCase{"our_add_on_id_in_another_case", {"/tmp/m.json", "Vartok@orvane.example"}, false},
        CallerCase{"our_add_on_id_alone", {kFirefoxExtensionId}, false},
        CallerCase{"our_add_on_id_first", {kFirefoxExtensionId, "/tmp/m.json"}, false},
        CallerCase{"our_add_on_id_with_more", {"/tmp/m.json", kFirefoxExtensionId, "x"}, false},
        CallerCase{"our_chromium_id_where_firefox_puts_its_own", {"/tmp/m.json", kOurs}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal quotes text the caller chose, so a line feed in it could break the one-line rule
// checked above. Here it comes out as a question mark, with the rest of the ID unchanged.
TEST(StartingCallerMessage, NamesTheRefusedCallerPrintably) {
  const std::vector<std::string_view> args{"/tmp/m.json", "evil\n@example.com"};
  const std::optional<std::string> refusal = refuseStartingCaller(args);
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("evil?@example.com"), std::string::npos) << *refusal;
}

}  // namespace
}  // namespace vt::native
