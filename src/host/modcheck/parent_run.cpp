#include "parent_run.h"

#include <cstdlib>

#include "platform/child/child_process.h"
#include "export_table.h"
#include "platform/child/fault_trap.h"
#include "protocol.h"

namespace vt::modcheck {
namespace {

struct Hints {
  std::string serial, dn;
};

struct GroupOutcome {
  std::vector<std::string> exports;  // from the exports listing
  bool unloadable = false;
  int calls = 0;
  std::string guard, crash, hang;  // evidence of the first of each
};

class Runner {
 public:
  Runner(const RunOptions& o, Report& report, const std::function<void(const CheckResult&)>& print)
      : o_(o), report_(report), print_(print) {}

  void add(CheckResult r) {
    print_(r);
    report_.add(std::move(r));
  }

  GroupOutcome runGroup(const std::string& group) {
    GroupOutcome g;
    int from = 0;
    for (;;) {
      std::vector<std::string> args = {"--child", group, "--from", std::to_string(from), "--threads",
                                       std::to_string(o_.threads), "--loads", std::to_string(o_.loads)};
      if (!o_.typeCode.empty()) args.insert(args.end(), {"--type-code", o_.typeCode});
      if (!o_.request.empty()) args.insert(args.end(), {"--request", o_.request});
      if (!hints_.serial.empty()) args.insert(args.end(), {"--serial", hints_.serial});
      if (!hints_.dn.empty()) args.insert(args.end(), {"--dn", hints_.dn});
      args.push_back(o_.module);
      auto child = startChild(selfExecutable(), args);
      if (!child) {
        add({"run", group, "fail", "cannot start the child process that makes the calls"});
        return g;
      }
      int index = -1;
      std::string check = group == "exports" || group == "loadfree" ? group : "load";
      std::string lastCall = "loading the module";
      std::vector<std::string> fault;
      bool done = false, overran = false;
      std::string line;
      for (;;) {
        const ReadResult r = child->readLine(line, o_.timeoutSeconds * 1000);
        if (r == ReadResult::End) break;
        if (r == ReadResult::Timeout) {
          overran = true;
          child->kill();
          break;
        }
        const std::vector<std::string> f = splitFields(line);
        if (f.empty()) continue;
        if (f[0] == "B" && f.size() >= 3) {
          index = std::atoi(f[1].c_str());
          check = f[2];
        } else if (f[0] == "C" && f.size() >= 2) {
          lastCall = f[1];
          ++g.calls;
        } else if (f[0] == "R" && f.size() >= 5) {
          add({f[1], f[2], f[3], f[4]});
        } else if (f[0] == "X" && f.size() >= 2) {
          g.exports.push_back(f[1]);
        } else if (f[0] == "L") {
          g.unloadable = true;
        } else if (f[0] == "H" && f.size() >= 3) {
          if (f[1] == "serial" && hints_.serial.empty()) hints_.serial = f[2];
          if (f[1] == "dn" && hints_.dn.empty()) hints_.dn = f[2];
        } else if (f[0] == "Z") {
          done = true;
        } else if (f[0] == "F") {
          fault = f;
        }
      }
      std::string how;
      child->wait(how);
      if (done || g.unloadable) return g;
      const std::string exportName = group == "exports" || group == "loadfree" ? "*" : group;
      std::string evidence;
      if (overran) {
        evidence = "did not return within " + std::to_string(o_.timeoutSeconds) + " s: " + lastCall + " (stopped)";
        if (g.hang.empty()) g.hang = evidence;
      } else if (fault.size() >= 4 && fault[1] == "guard") {
        const long offset = std::atol(fault[2].c_str()), bytes = std::atol(fault[3].c_str());
        evidence = "wrote at offset " + fault[2] + " of a " + fault[3] + "-byte buffer, " + std::to_string(offset - bytes + 1) +
                   " byte(s) past the end: " + lastCall;
        if (g.guard.empty()) g.guard = evidence;
      } else {
        evidence = "crashed (" + (fault.size() >= 3 && fault[1] == "crash" ? fault[2] : how) + "): " + lastCall;
        if (g.crash.empty()) g.crash = evidence;
      }
      add({check, exportName, "fail", evidence});
      // Before any check began, or in a group of one check (the listing,
      // the load-and-free loop): a new child would only fail the same way.
      if (index < 0 || exportName == "*") return g;
      from = index + 1;
    }
  }

  void checkExport(const std::string& name) {
    const GroupOutcome g = runGroup(name);
    const std::string calls = std::to_string(g.calls) + " calls";
    add({"guard", name, g.guard.empty() ? "pass" : "fail",
         g.guard.empty() ? calls + ", every output buffer between guard pages, none written past" : g.guard});
    add({"crash", name, g.crash.empty() ? "pass" : "fail", g.crash.empty() ? calls + ", none crashed" : g.crash});
    add({"hang", name, g.hang.empty() ? "pass" : "fail",
         g.hang.empty() ? calls + ", each returned within " + std::to_string(o_.timeoutSeconds) + " s" : g.hang});
  }

  const RunOptions& o_;
  Report& report_;
  const std::function<void(const CheckResult&)>& print_;
  Hints hints_;
};

}  // namespace

Report runChecks(const RunOptions& o, const std::function<void(const CheckResult&)>& print) {
  Report report;
  report.module = o.module;
  Runner runner(o, report, print);
  const GroupOutcome listing = runner.runGroup("exports");
  if (listing.unloadable) {
    report.loadable = false;
    runner.add({"load", "*", "fail", "the module cannot be loaded (a missing file, a dependency, or another architecture's build)"});
    return report;
  }
  if (!listing.crash.empty() || !listing.hang.empty()) {  // loading it crashed or never ended: reported as exports
    report.loadable = false;
    return report;
  }
  report.anyExport = !listing.exports.empty();
  if (!report.anyExport) return report;
  for (const ExportEntry& s : exportTable())
    for (const std::string& e : listing.exports)
      if (e == s.name) runner.checkExport(e);
  runner.runGroup("loadfree");
  return report;
}

}  // namespace vt::modcheck
