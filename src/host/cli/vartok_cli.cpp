// vartok-cli: runs one member of the control natively, the way a page's
// script would, with the key-type configuration taken from .reg files into
// the platform's in-memory registry (the same files regedit imports on
// Windows).
//
//   vartok-cli [--reg FILE]... [--log DIR] MEMBER [ARG]...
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
#include <string>
#include <vector>

#include "cli_members.h"
#include "core/env.h"
#include "core/error_no.h"
#include "core/diagnostic_log.h"
#include "platform/codepage.h"
#include "platform/error_info.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

using namespace vt;

namespace {

void usage(std::ostream& out) {
  out << "usage: vartok-cli [--reg FILE]... [--log DIR] MEMBER [ARG]...\n"
         "  --reg FILE   load a .reg file (key types under HKLM\\SOFTWARE\\Orvane\\CertDllConfig)\n"
         "  --log DIR    write the diagnostic log under DIR instead of the system's place\n"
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
    } else {
      break;
    }
  }
  if (i == args.size()) {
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
  Control control(env);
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
