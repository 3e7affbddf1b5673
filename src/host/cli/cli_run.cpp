// vartok-cli: runs one member of the control natively, the way a page's
// script would, with the key-type configuration taken from .reg files into
// the platform's in-memory registry (the same files regedit imports on
// Windows).
//
//   vartok-cli [--reg FILE]... [--log DIR] [--origin URL] MEMBER [ARG]...
//   vartok-cli [--reg FILE]... --policy
//   vartok-cli consent list | consent revoke ORIGIN
//
// The --reg files give key types; the origin policy is the machine's only
// (platform/machine_policy.h), whatever they say.
//
// --origin makes the call as a page at URL would (a sited control), so that
// the origin policy applies; without it the call is local code, as a script
// run by cscript is; a page on a machine without a policy is asked about
// (pinentry), and "Allow once" serves the one call. `consent` lists the
// person's remembered answers or withdraws one. --policy shows the origin
// policy and which entries are
// used.
//
// An ARG "@FILE" stands for the text of FILE. The member's result goes to
// standard output, its errorNo and any failure with its message to
// standard error.
//
// A member's arguments may be a PIN: each is read (from the command line
// or its file) straight into a secret, handed on as a BSTR made from it and
// wiped with it; no ordinary string ever holds one.
#include "cli_run.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_members.h"
#include "core/caller.h"
#include "core/consent.h"
#include "core/env.h"
#include "core/error_no.h"
#include "core/diagnostic_log.h"
#include "core/origin_policy.h"
#include "codec/utf8.h"
#include "platform/codepage.h"
#include "platform/error_info.h"
#include "platform/machine_policy.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

namespace vt::cli {

namespace {

void usage(std::ostream& out) {
  out << "usage: vartok-cli [--reg FILE]... [--log DIR] [--origin URL] MEMBER [ARG]...\n"
         "       vartok-cli [--reg FILE]... --policy\n"
         "       vartok-cli consent list | consent revoke ORIGIN\n"
         "  --reg FILE   load a .reg file of key types (HKLM\\SOFTWARE\\Orvane\\CertDllConfig); the origin\n"
         "               policy is the machine's only (/etc/vartok/vartok.reg)\n"
         "  --log DIR    write the diagnostic log under DIR instead of the system's place\n"
         "  --origin URL call as a page at URL does, under the origin policy\n"
         "  --policy     show the origin policy and exit\n"
         "  consent list           the sites you answered (allow or deny)\n"
         "  consent revoke ORIGIN  withdraw the answer for ORIGIN: it is asked again\n"
         "  ARG @FILE    the text of FILE\n"
         "members:\n";
  for (const Member& m : members()) {
    std::string line = "  " + std::string(m.name);
    for (const host::Param& p : m.params) line += std::string(" ") + p.name;
    out << line;
    if (line.size() < 56) out << std::string(56 - line.size(), ' ');
    else out << "  ";
    out << "-> " << resultText(m) << "\n";
  }
}

int showPolicy(const Env& env, std::ostream& out) {
  const OriginPolicyView view = describeOriginPolicy(env);
  if (!view.present) {
    switch (readConsentMode(env.registry)) {
      case ConsentMode::Ask: out << "origin policy: none (each page is asked about, ConsentMode ask)\n"; break;
      case ConsentMode::Deny: out << "origin policy: none, ConsentMode deny (no page may use the control)\n"; break;
      case ConsentMode::Bad:
        out << "origin policy: none, ConsentMode neither ask nor deny: a bad configuration, no page may use the control\n";
        break;
    }
    return 0;
  }
  if (view.readStatus != 0) {
    out << "origin policy: present but unreadable (error " << view.readStatus
        << "): no page may use the control\n";
    return 0;
  }
  out << "origin policy: " << view.entries.size() << " entries\n";
  for (const auto& e : view.entries)
    out << (e.used ? "  allowed: " : "  ignored (bad entry): ") << (e.text.empty() ? "(not text)" : e.text) << "\n";
  return 0;
}

// vartok-cli consent list | revoke ORIGIN: the person's own answers.
int consentCommand(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  ConsentStore& store = systemConsentStore();
  if (args.size() == 1 && args[0] == "list") {
    std::vector<ConsentEntry> entries;
    if (!store.list(entries)) {
      err << "vartok-cli: the answers in " << store.where() << " cannot be read: " << store.lastError() << "\n";
      return 1;
    }
    for (const ConsentEntry& e : entries) out << (e.answer == ConsentRecord::Allow ? "allow " : "deny ") << e.origin << "\n";
    return 0;
  }
  if (args.size() == 2 && args[0] == "revoke") {
    // The site in any spelling a page has it ("https://BANK.example:443/").
    const std::optional<std::string> origin = originOf(args[1]);
    if (!origin) {
      err << "vartok-cli: \"" << args[1] << "\" names no site (for example https://bank.example)\n";
      return 2;
    }
    bool found = false;
    if (!store.revoke(*origin, found)) {
      err << "vartok-cli: the answer cannot be withdrawn from " << store.where() << ": " << store.lastError() << "\n";
      return 1;
    }
    if (!found) {
      err << "vartok-cli: no answer for " << *origin << "\n";
      return 1;
    }
    out << "withdrawn: " << *origin << " (it is asked again at its next call)\n";
    return 0;
  }
  err << "usage: vartok-cli consent list | consent revoke ORIGIN\n";
  return 2;
}

// The file's bytes, straight into a secret: a file may hold a PIN. The
// stream reads through a buffer of ours on the stack, wiped after, rather
// than one of its own on the heap that would be freed holding the PIN.
bool readText(const std::string& path, SecretText& text) {
  char buffer[4096];
  char chunk[512];
  bool ok = false;
  {
    std::ifstream in;
    in.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    in.open(path, std::ios::binary);
    if (in) {
      while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
      ok = !in.bad();
    }
  }
  OPENSSL_cleanse(chunk, sizeof chunk);
  OPENSSL_cleanse(buffer, sizeof buffer);
  return ok;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Views of the process's own argument texts: nothing is copied.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string logDir;
  std::optional<std::string> origin;
  bool policy = false;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      usage(out);
      return 0;
    }
    if (args[i] == "--reg" && i + 1 < args.size()) {
      std::string error;
      const std::string path(args[++i]);
      if (!loadRegFileFromPath(systemRegistry(), path, error)) {
        err << "vartok-cli: " << path << ": " << error << "\n";
        return 2;
      }
    } else if (args[i] == "--log" && i + 1 < args.size()) {
      logDir = args[++i];
    } else if (args[i] == "--origin" && i + 1 < args.size()) {
      origin = std::string(args[++i]);
    } else if (args[i] == "--policy") {
      policy = true;
    } else {
      break;
    }
  }
  if (!policy && i < args.size() && args[i] == "consent")
    return consentCommand(std::vector<std::string_view>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()),
                          out, err);
  // The policy is the machine's, never one of the --reg files'.
  const MachinePolicyStatus machine = loadMachinePolicy(systemRegistry(), kOriginPolicyKey);
  if (machine.bad && (origin || policy)) {
    err << "vartok-cli: the machine's origin policy cannot be used: " << machine.detail << "\n";
    return 2;
  }
  if (policy && i == args.size()) {
    Env env{systemRegistry(), systemModuleLoader(), DiagnosticLog::system()};
    return showPolicy(env, out);
  }
  if (i == args.size() || policy) {
    usage(err);
    return 2;
  }
  const Member* member = findMember(args[i]);
  if (!member) {
    err << "vartok-cli: no member \"" << args[i] << "\" (see --help)\n";
    return 2;
  }
  std::vector<SecretWide> values;
  for (++i; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.size() > 1 && arg[0] == '@') {
      SecretText text;
      if (!readText(std::string(arg.substr(1)), text)) {
        err << "vartok-cli: cannot read " << arg.substr(1) << "\n";
        return 2;
      }
      values.push_back(fromThreadAnsiSecret(text.view()));
    } else {
      values.push_back(fromThreadAnsiSecret(arg));
    }
  }
  if (values.size() != member->params.size()) {
    err << "vartok-cli: " << member->name << " takes " << member->params.size() << " argument(s)\n";
    return 2;
  }

  std::unique_ptr<DiagnosticLog> ownLog;
  if (!logDir.empty()) ownLog = std::make_unique<DiagnosticLog>(logDir + "/Ardel_TEV.log", systemLogClock());
  // Without a policy a page is asked about, as the COM control asks: "Allow
  // once" serves this one call.
  Env env{systemRegistry(), systemModuleLoader(), ownLog ? *ownLog : DiagnosticLog::system(), nullptr,
          &systemConsentServices()};
  // --origin plays a page at that one address, as a sited COM control
  // sees it: a policy judges it, or the person.
  std::unique_ptr<FixedCaller> page;
  if (origin) {
    std::string address;
    const bool text = utf16ToUtf8(fromThreadAnsi(*origin), address);
    page = std::make_unique<FixedCaller>(text ? CallerContext::page({address}, MissingPolicy::Ask)
                                              : CallerContext::unreadablePage(MissingPolicy::Ask));
  }
  Control control(env, page.get());
  const Outcome result = callMember(*member, control, values);

  if (result.text) out << toThreadAnsi(*result.text) << "\n";
  else if (result.number) out << *result.number << "\n";
  const int32_t code = errorNo();
  err << member->name << ": errorNo " << code;
  if (result.hr == kENotImpl) err << ", not built yet (E_NOTIMPL)";
  else if (result.hr < 0 || result.hr != kSOk) {
    err << ", returned " << result.hr;
    if (auto info = takeErrorInfo()) err << ": " << toThreadAnsi(info->description);
  }
  err << "\n";
  return result.hr == kSOk && code == 0 ? 0 : 1;
}

}  // namespace vt::cli
