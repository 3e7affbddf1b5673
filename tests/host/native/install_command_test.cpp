// vartok-host install|uninstall: the command line, the browsers' folders and
// keys, and the manifests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/native/extension_ids.h"
#include "host/native/install_command.h"

namespace vt::native {
namespace {

using B = Browser;
const std::vector<B> kAll = {B::Chromium, B::Chrome, B::Edge, B::Firefox};

struct CommandCase {
  std::vector<std::string> args;
  bool valid;
  bool uninstall;
  Scope scope;
  std::vector<B> browsers;
};
void PrintTo(const CommandCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class InstallArgs : public ::testing::TestWithParam<CommandCase> {};

TEST_P(InstallArgs, AreReadOrRefused) {
  const CommandCase& c = GetParam();
  std::string error;
  auto cmd = parseInstallCommand(c.args, error);
  ASSERT_EQ(cmd.has_value(), c.valid) << error;
  if (!cmd) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(cmd->uninstall, c.uninstall);
  EXPECT_EQ(cmd->scope, c.scope);
  EXPECT_EQ(cmd->browsers, c.browsers);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, InstallArgs,
    ::testing::Values(CommandCase{{"install"}, true, false, Scope::User, kAll},
                      CommandCase{{"uninstall", "--system"}, true, true, Scope::System, kAll},
                      CommandCase{{"install", "--browser", "firefox", "--user"}, true, false, Scope::User, {B::Firefox}},
                      CommandCase{{"install", "--system", "--browser", "edge"}, true, false, Scope::System, {B::Edge}},
                      CommandCase{{"uninstall", "--browser", "all"}, true, true, Scope::User, kAll},
                      CommandCase{{"install", "--browser"}, false},
                      CommandCase{{"install", "--browser", "opera"}, false},
                      CommandCase{{"install", "--browser", "Chrome"}, false},
                      CommandCase{{"install", "--user", "--system"}, false},
                      CommandCase{{"install", "--browser", "chrome", "--browser", "edge"}, false},
                      CommandCase{{"install", "/opt/elsewhere"}, false},
                      CommandCase{{"install", "--path=/tmp"}, false}, CommandCase{{"remove"}, false}));

struct PathCase {
  B browser;
  Scope scope;
  std::string home, xdg;
  std::optional<std::string> path;
};
void PrintTo(const PathCase& c, std::ostream* os) {
  *os << browserName(c.browser) << (c.scope == Scope::User ? " user" : " system") << " HOME=" << c.home
      << " XDG_CONFIG_HOME=" << c.xdg;
}

class LinuxFolders : public ::testing::TestWithParam<PathCase> {};

TEST_P(LinuxFolders, AreTheBrowsersOwn) {
  const PathCase& c = GetParam();
  EXPECT_EQ(linuxManifestPath(c.browser, c.scope, {c.home, c.xdg}), c.path);
}

const std::string kFile = "/com.orvane.vartok.json";
INSTANTIATE_TEST_SUITE_P(
    Places, LinuxFolders,
    ::testing::Values(
        PathCase{B::Chromium, Scope::User, "/home/u", "", "/home/u/.config/chromium/NativeMessagingHosts" + kFile},
        PathCase{B::Chrome, Scope::User, "/home/u/", "", "/home/u/.config/google-chrome/NativeMessagingHosts" + kFile},
        PathCase{B::Edge, Scope::User, "/home/u", "/x/cfg", "/x/cfg/microsoft-edge/NativeMessagingHosts" + kFile},
        PathCase{B::Chromium, Scope::User, "/home/u", "relative", "/home/u/.config/chromium/NativeMessagingHosts" + kFile},
        PathCase{B::Firefox, Scope::User, "/home/u", "/x/cfg", "/home/u/.mozilla/native-messaging-hosts" + kFile},
        PathCase{B::Firefox, Scope::User, "", "", std::nullopt},
        PathCase{B::Chrome, Scope::User, "home/u", "/x/cfg", std::nullopt},
        PathCase{B::Chromium, Scope::System, "", "", "/etc/chromium/native-messaging-hosts" + kFile},
        PathCase{B::Chrome, Scope::System, "/home/u", "/x", "/etc/opt/chrome/native-messaging-hosts" + kFile},
        PathCase{B::Edge, Scope::System, "", "", "/etc/opt/edge/native-messaging-hosts" + kFile},
        PathCase{B::Firefox, Scope::System, "", "", "/usr/lib/mozilla/native-messaging-hosts" + kFile}));

TEST(Manifest, NamesTheHostAndTheExtensionTheBrowserExpects) {
  const std::string path = R"(C:\Program Files (x86)\Vartok "host"\vartok-host.exe)";
  for (B b : kAll) {
    SCOPED_TRACE(browserName(b));
    nlohmann::json m = nlohmann::json::parse(manifestText(b, path));
    EXPECT_EQ(m["name"], "com.orvane.vartok");
    EXPECT_EQ(m["path"], path);
    EXPECT_EQ(m["type"], "stdio");
    EXPECT_TRUE(m["description"].is_string());
    if (b == B::Firefox) {
      EXPECT_EQ(m["allowed_extensions"], nlohmann::json::array({kFirefoxExtensionId}));
      EXPECT_FALSE(m.contains("allowed_origins")) << "Firefox refuses a manifest with both";
    } else {
      EXPECT_EQ(m["allowed_origins"],
                nlohmann::json::array({std::string("chrome-extension://") + kChromiumExtensionId + "/"}));
      EXPECT_FALSE(m.contains("allowed_extensions"));
    }
  }
}

TEST(Manifest, TheChromiumExtensionIdIsOne) {
  const std::string id = kChromiumExtensionId;
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("abcdefghijklmnop"), std::string::npos);
}

TEST(WindowsPlaces, KeysAndManifestNames) {
  EXPECT_EQ(windowsHostKey(B::Chrome), u"Software\\Google\\Chrome\\NativeMessagingHosts\\com.orvane.vartok");
  EXPECT_EQ(windowsHostKey(B::Chromium), u"Software\\Chromium\\NativeMessagingHosts\\com.orvane.vartok");
  EXPECT_EQ(windowsHostKey(B::Edge), u"Software\\Microsoft\\Edge\\NativeMessagingHosts\\com.orvane.vartok");
  EXPECT_EQ(windowsHostKey(B::Firefox), u"Software\\Mozilla\\NativeMessagingHosts\\com.orvane.vartok");
  EXPECT_EQ(windowsManifestName(B::Edge, Scope::User), "com.orvane.vartok.edge.user.json");
  EXPECT_EQ(windowsManifestName(B::Firefox, Scope::System), "com.orvane.vartok.firefox.system.json");
}

}  // namespace
}  // namespace vt::native
