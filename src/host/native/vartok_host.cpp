// vartok-host: the native messaging host. A browser starts one per
// connection, naming the calling extension in its arguments: any other
// caller than the Vartok extension is refused (starting_caller.h). The
// extension keeps one connection for all its frames and talks to it over
// standard input and output; the frame's origins come in every request,
// written there by the extension.
//
//   vartok-host install|uninstall [--user|--system] [--browser chromium|chrome|edge|firefox|all]
//
// writes or removes the host's manifests, so that the browsers find it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/env.h"
#include "core/consent.h"
#include "core/diagnostic_log.h"
#include "core/origin_policy.h"
#include "host/native/extension_ids.h"
#include "host/native/host_platform.h"
#include "host/native/install_command.h"
#include "host/native/session.h"
#include "host/native/starting_caller.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

using namespace vt;
using namespace vt::native;

namespace {

int serveBrowser(const std::vector<std::string>& args) noexcept {
  try {
    const std::vector<std::string_view> views(args.begin(), args.end());
    if (auto refusal = refuseStartingCaller(views)) {
      std::fprintf(stderr,
                   "vartok-host: refused: %s; only the Vartok extension (chrome-extension://%s/ or %s) may start "
                   "this host\n",
                   refusal->c_str(), kChromiumExtensionId, kFirefoxExtensionId);
      return 1;
    }
    startHostProcess();
    ConfigStatus config = loadConfiguration(systemRegistry(), kOriginPolicyKey);
    if (config.unreadable)
      std::fprintf(stderr, "vartok-host: the configuration cannot be read: %s\n", config.detail.c_str());
    // Without a policy the person is asked; the host shows the question.
    Env env{systemRegistry(), systemModuleLoader(), DiagnosticLog::system(), nullptr, &systemConsentServices()};
    Session session(env, config.unreadable);
    auto followConfiguration = [&session] {
      std::optional<ConfigStatus> changed = reloadChangedConfiguration(systemRegistry(), kOriginPolicyKey);
      if (!changed) return;
      if (changed->unreadable)
        std::fprintf(stderr, "vartok-host: the configuration cannot be read: %s\n", changed->detail.c_str());
      session.setConfigUnreadable(changed->unreadable);
    };
    switch (serve(standardInput(), standardOutput(), session, followConfiguration)) {
      case HostEnd::InputEnded: return 0;
      case HostEnd::Unanswerable:
        std::fputs("vartok-host: a message without a usable id; ending\n", stderr);
        return 1;
      case HostEnd::Truncated:
        std::fputs("vartok-host: the input ended inside a message; ending\n", stderr);
        return 1;
      case HostEnd::WriteFailed:
        std::fputs("vartok-host: cannot write to the browser; ending\n", stderr);
        return 1;
    }
  } catch (...) {
  }
  return 1;
}

int runInstallCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kInstallUsage, stdout);
    return 0;
  }
  std::string error;
  auto command = parseInstallCommand(args, error);
  if (!command) {
    std::fprintf(stderr, "vartok-host: %s\n%s", error.c_str(), kInstallUsage);
    return 2;
  }
  return applyInstallCommand(*command);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "install" || args[0] == "uninstall" || args[0] == "--help"))
    return runInstallCommand(args);
  return serveBrowser(args);
}
