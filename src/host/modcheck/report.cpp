#include "report.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace vt::modcheck {

int Report::count(const char* status) const {
  return static_cast<int>(std::count_if(checks.begin(), checks.end(), [&](const CheckResult& r) { return r.status == status; }));
}

int Report::exitStatus() const {
  if (!loadable || !anyExport) return 2;
  return count("fail") ? 1 : 0;
}

std::string Report::summaryLine() const {
  std::string s = "vartok-modcheck: " + std::to_string(count("pass")) + " passed, " + std::to_string(count("fail")) +
                  " failed, " + std::to_string(count("skip")) + " skipped: " + module;
  if (!loadable) s += " (cannot be loaded)";
  else if (!anyExport) s += " (has none of the exports)";
  return s;
}

std::string Report::json() const {
  nlohmann::json checksJson = nlohmann::json::array();
  for (const CheckResult& r : checks)
    checksJson.push_back({{"id", r.id}, {"export", r.exportName}, {"status", r.status}, {"evidence", r.evidence}});
  const nlohmann::json j = {{"module", module}, {"checks", checksJson}, {"passed", count("pass")}, {"failed", count("fail")}};
  // Evidence quotes a module's bytes as \xNN already; replace guards the rest.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string textLine(const CheckResult& r) {
  char head[96];
  const char* tag = r.status == "pass" ? "PASS" : r.status == "fail" ? "FAIL" : "SKIP";
  std::snprintf(head, sizeof head, "%s  %-8s %-20s ", tag, r.id.c_str(), r.exportName.c_str());
  return head + r.evidence;
}

}  // namespace vt::modcheck
