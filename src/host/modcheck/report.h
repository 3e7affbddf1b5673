// The checks' results: the text report a person reads and the JSON a
// vendor's CI reads.
#pragma once
#include <string>
#include <vector>

namespace vt::modcheck {

struct CheckResult {
  std::string id, exportName, status, evidence;  // status: pass, fail or skip
};

struct Report {
  std::string module;
  std::vector<CheckResult> checks;
  bool loadable = true;
  bool anyExport = false;

  void add(CheckResult r) { checks.push_back(std::move(r)); }
  int count(const char* status) const;
  // 0 nothing failed, 1 something failed, 2 not loadable or no exports.
  int exitStatus() const;
  std::string summaryLine() const;
  std::string json() const;
};

// "FAIL  sizes        GetIDValue           evidence"
std::string textLine(const CheckResult& r);

}  // namespace vt::modcheck
