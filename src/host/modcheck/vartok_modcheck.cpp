// vartok-modcheck [--json FILE] [--threads N] [--type-code XX] [--timeout S]
//                 [--loads N] [--request TEXT] MODULE
// Checks a key-type module against the module contract
// (include/vartok/key_module.h) and reports each check with its evidence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>

#include "child_checks.h"
#include "platform/child/child_process.h"
#include "parent_run.h"

namespace {

int usage() {
  std::fputs(
      "usage: vartok-modcheck [--json FILE] [--threads N] [--type-code XX] [--timeout SECONDS] [--loads N]\n"
      "                       [--request TEXT] MODULE\n"
      "Checks a key-type module against the contract of vartok/key_module.h.\n"
      "Exit status: 0 nothing failed, 1 something failed, 2 the module cannot be loaded or has none of the exports.\n"
      "The module's exports are really called, InitCard, CreatePKCS10, WritePKCS7 and deleteTempKeyOrCert too:\n"
      "run it against a test key.\n",
      stderr);
  return 2;
}

bool number(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vt::modcheck;
  RunOptions run;
  ChildOptions child;
  std::string json, module;
  bool isChild = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--json" && hasValue) json = argv[++i];
    else if (a == "--threads" && hasValue) { if (!number(argv[++i], 1, 64, run.threads)) return usage(); }
    else if (a == "--timeout" && hasValue) { if (!number(argv[++i], 1, 3600, run.timeoutSeconds)) return usage(); }
    else if (a == "--loads" && hasValue) { if (!number(argv[++i], 10, 100000, run.loads)) return usage(); }
    else if (a == "--type-code" && hasValue) run.typeCode = argv[++i];
    else if (a == "--request" && hasValue) run.request = argv[++i];
    else if (a == "--child" && hasValue) { isChild = true; child.group = argv[++i]; }
    else if (a == "--from" && hasValue) { if (!number(argv[++i], 0, 1000, child.from)) return usage(); }
    else if (a == "--serial" && hasValue) child.serial = argv[++i];
    else if (a == "--dn" && hasValue) child.dn = argv[++i];
    else if (!a.empty() && a[0] != '-' && module.empty()) module = a;
    else return usage();
  }
  if (module.empty()) return usage();
  // The control loads a module by its absolute path only: so does the check.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(module, error);
  if (!error) module = absolute.string();
  if (isChild) {
    child.threads = run.threads;
    child.loads = run.loads;
    child.typeCode = run.typeCode;
    child.request = run.request;
    child.module = pathArgument(module);
    return runChild(child);
  }
  run.module = module;
  const Report report = runChecks(run, [](const CheckResult& r) {
    std::printf("%s\n", textLine(r).c_str());
    std::fflush(stdout);
  });
  if (!json.empty()) {
    FILE* f = std::fopen(json.c_str(), "wb");
    const std::string text = report.json();
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "vartok-modcheck: cannot write %s\n", json.c_str());
      std::printf("%s\n", report.summaryLine().c_str());
      return 2;
    }
  }
  std::printf("%s\n", report.summaryLine().c_str());
  return report.exitStatus();
}
