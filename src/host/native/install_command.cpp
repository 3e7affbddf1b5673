#include "host/native/install_command.h"

#include <nlohmann/json.hpp>

#include "host/native/extension_ids.h"

namespace vt::native {

const char* const kInstallUsage =
    "usage: vartok-host install|uninstall [--user|--system] [--browser chromium|chrome|edge|firefox|all]\n"
    "  --user      for the current user (the default)\n"
    "  --system    for every user of the machine (needs administrator rights)\n"
    "  --browser   which browser's manifest (the default: all)\n";

namespace {
constexpr Browser kAll[] = {Browser::Chromium, Browser::Chrome, Browser::Edge, Browser::Firefox};
}

const char* browserName(Browser b) {
  switch (b) {
    case Browser::Chromium: return "chromium";
    case Browser::Chrome: return "chrome";
    case Browser::Edge: return "edge";
    case Browser::Firefox: return "firefox";
  }
  return "?";
}

std::optional<InstallCommand> parseInstallCommand(const std::vector<std::string>& args, std::string& error) {
  InstallCommand c;
  if (args.empty() || (args[0] != "install" && args[0] != "uninstall")) {
    error = "the command is install or uninstall";
    return std::nullopt;
  }
  c.uninstall = args[0] == "uninstall";
  bool scopeGiven = false, browserGiven = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--user" || a == "--system") {
      if (scopeGiven) {
        error = "give --user or --system once";
        return std::nullopt;
      }
      scopeGiven = true;
      c.scope = a == "--user" ? Scope::User : Scope::System;
    } else if (a == "--browser") {
      if (browserGiven || i + 1 == args.size()) {
        error = browserGiven ? "give --browser once" : "--browser needs a browser";
        return std::nullopt;
      }
      browserGiven = true;
      const std::string& name = args[++i];
      if (name == "all") {
        c.browsers.assign(std::begin(kAll), std::end(kAll));
      } else {
        for (Browser b : kAll)
          if (name == browserName(b)) c.browsers.push_back(b);
        if (c.browsers.empty()) {
          error = "unknown browser \"" + name + "\"";
          return std::nullopt;
        }
      }
    } else {
      error = "unknown argument \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (c.browsers.empty()) c.browsers.assign(std::begin(kAll), std::end(kAll));
  return c;
}

std::string manifestText(Browser b, const std::string& hostPath) {
  nlohmann::ordered_json m;
  m["name"] = kHostName;
  m["description"] = kHostDescription;
  m["path"] = hostPath;
  m["type"] = "stdio";
  if (b == Browser::Firefox) m["allowed_extensions"] = {kFirefoxExtensionId};
  else m["allowed_origins"] = {std::string("chrome-extension://") + kChromiumExtensionId + "/"};
  return m.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<std::string> linuxManifestPath(Browser b, Scope s, const UserFolders& user) {
  const std::string file = std::string("/") + kHostName + ".json";
  if (s == Scope::System) {
    switch (b) {
      case Browser::Chromium: return "/etc/chromium/native-messaging-hosts" + file;
      case Browser::Chrome: return "/etc/opt/chrome/native-messaging-hosts" + file;
      case Browser::Edge: return "/etc/opt/edge/native-messaging-hosts" + file;
      case Browser::Firefox: return "/usr/lib/mozilla/native-messaging-hosts" + file;
    }
  }
  if (user.home.empty() || user.home[0] != '/') return std::nullopt;
  std::string home = user.home;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home == "/") home.clear();
  const std::string config =
      !user.xdgConfigHome.empty() && user.xdgConfigHome[0] == '/' ? user.xdgConfigHome : home + "/.config";
  switch (b) {
    case Browser::Chromium: return config + "/chromium/NativeMessagingHosts" + file;
    case Browser::Chrome: return config + "/google-chrome/NativeMessagingHosts" + file;
    case Browser::Edge: return config + "/microsoft-edge/NativeMessagingHosts" + file;
    case Browser::Firefox: return home + "/.mozilla/native-messaging-hosts" + file;
  }
  return std::nullopt;
}

std::u16string windowsHostKey(Browser b) {
  std::u16string name = u"\\NativeMessagingHosts\\";
  for (const char* c = kHostName; *c; ++c) name += static_cast<char16_t>(*c);  // ASCII
  switch (b) {
    case Browser::Chromium: return u"Software\\Chromium" + name;
    case Browser::Chrome: return u"Software\\Google\\Chrome" + name;
    case Browser::Edge: return u"Software\\Microsoft\\Edge" + name;
    case Browser::Firefox: return u"Software\\Mozilla" + name;
  }
  return {};
}

std::string windowsManifestName(Browser b, Scope s) {
  return std::string(kHostName) + "." + browserName(b) + (s == Scope::User ? ".user" : ".system") + ".json";
}

}  // namespace vt::native
