// vartok-cli: runs one member of the control natively, the way a page's
// script would, with the key-type configuration taken from .reg files into
// the platform's in-memory registry (the same files regedit imports on
// Windows).
//
//   vartok-cli [--reg FILE]... [--log DIR] [--origin URL] MEMBER [ARG]...
//   vartok-cli [--reg FILE]... --policy
//
// --origin makes the call as a page at URL would (a sited control), so that
// the origin policy applies; without it the call is local code, as a script
// run by cscript is. --policy shows the origin policy and which entries are
// used.
//
// An ARG "@FILE" stands for the text of FILE. The member's result goes to
// standard output, its errorNo and any failure with its message to
// standard error. Exit status: 0 when the member succeeded and left errorNo
// at 0, 1 otherwise, 2 for a usage error.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_members.h"
#include "core/caller.h"
#include "core/env.h"
#include "core/error_no.h"
#include "core/diagnostic_log.h"
#include "core/origin_policy.h"
#include "platform/codepage.h"
#include "platform/error_info.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

using namespace vt;

namespace {

void usage(std::ostream& out) {
  out << "usage: vartok-cli [--reg FILE]... [--log DIR] [--origin URL] MEMBER [ARG]...\n"
         "       vartok-cli [--reg FILE]... --policy\n"
         "  --reg FILE   load a .reg file (key types under HKLM\\SOFTWARE\\Orvane\\CertDllConfig,\n"
         "               the origin policy under HKLM\\SOFTWARE\\Orvane\\VartokPolicy)\n"
         "  --log DIR    write the diagnostic log under DIR instead of the system's place\n"
         "  --origin URL call as a page at URL does, under the origin policy\n"
         "  --policy     show the origin policy and exit\n"
         "  ARG @FILE    the text of FILE\n"
         "members:\n";
  for (const cli::Member& m : cli::members()) {
    std::string line = "  " + std::string(m.name);
    for (const char* p : m.params) line += std::string(" ") + p;
    out << line;
    if (line.size() < 56) out << std::string(56 - line.size(), ' ');
    else out << "  ";
    out << "-> " << m.result << "\n";
  }
}

// A page at one address, as a sited control sees it.
class PageCaller : public Caller {
 public:
  explicit PageCaller(std::u16string url) : url_(std::move(url)) {}
  Kind page(std::vector<std::u16string>& urls) override {
    urls = {url_};
    return Kind::Page;
  }

 private:
  std::u16string url_;
};

int showPolicy(const Env& env) {
  const OriginPolicyView view = describeOriginPolicy(env);
  if (!view.present) {
    std::cout << "origin policy: none (every page may use the control)\n";
    return 0;
  }
  if (view.readStatus != 0) {
    std::cout << "origin policy: present but unreadable (error " << view.readStatus
              << "): no page may use the control\n";
    return 0;
  }
  std::cout << "origin policy: " << view.entries.size() << " entries\n";
  for (const auto& e : view.entries)
    std::cout << (e.used ? "  allowed: " : "  ignored (bad entry): ") << (e.text.empty() ? "(not text)" : e.text)
              << "\n";
  return 0;
}

bool readText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string logDir;
  std::optional<std::string> origin;
  bool policy = false;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      usage(std::cout);
      return 0;
    }
    if (args[i] == "--reg" && i + 1 < args.size()) {
      std::string error;
      if (!loadRegFileFromPath(systemRegistry(), args[++i], error)) {
        std::cerr << "vartok-cli: " << args[i] << ": " << error << "\n";
        return 2;
      }
    } else if (args[i] == "--log" && i + 1 < args.size()) {
      logDir = args[++i];
    } else if (args[i] == "--origin" && i + 1 < args.size()) {
      origin = args[++i];
    } else if (args[i] == "--policy") {
      policy = true;
    } else {
      break;
    }
  }
  if (policy && i == args.size()) {
    Env env{systemRegistry(), systemModuleLoader(), DiagnosticLog::system()};
    return showPolicy(env);
  }
  if (i == args.size() || policy) {
    usage(std::cerr);
    return 2;
  }
  const cli::Member* member = cli::findMember(args[i]);
  if (!member) {
    std::cerr << "vartok-cli: no member \"" << args[i] << "\" (see --help)\n";
    return 2;
  }
  std::vector<std::u16string> values;
  for (++i; i < args.size(); ++i) {
    std::string text = args[i];
    if (text.size() > 1 && text[0] == '@' && !readText(text.substr(1), text)) {
      std::cerr << "vartok-cli: cannot read " << args[i].substr(1) << "\n";
      return 2;
    }
    values.push_back(fromThreadAnsi(text));
  }
  if (values.size() != member->params.size()) {
    std::cerr << "vartok-cli: " << member->name << " takes " << member->params.size() << " argument(s)\n";
    return 2;
  }

  std::unique_ptr<DiagnosticLog> ownLog;
  if (!logDir.empty()) ownLog = std::make_unique<DiagnosticLog>(logDir + "/Ardel_TEV.log", systemLogClock());
  Env env{systemRegistry(), systemModuleLoader(), ownLog ? *ownLog : DiagnosticLog::system()};
  std::unique_ptr<PageCaller> page;
  if (origin) page = std::make_unique<PageCaller>(fromThreadAnsi(*origin));
  Control control(env, page.get());
  const cli::Outcome out = member->call(control, values);

  if (out.text) std::cout << toThreadAnsi(*out.text) << "\n";
  else if (out.number) std::cout << *out.number << "\n";
  const int32_t code = errorNo();
  std::cerr << member->name << ": errorNo " << code;
  if (out.hr == kENotImpl) std::cerr << ", not built yet (E_NOTIMPL)";
  else if (out.hr < 0 || out.hr != kSOk) {
    std::cerr << ", returned " << out.hr;
    if (auto info = takeErrorInfo()) std::cerr << ": " << toThreadAnsi(info->description);
  }
  std::cerr << "\n";
  return out.hr == kSOk && code == 0 ? 0 : 1;
}
