// The tool's side: one child per group of checks, started again after the
// check that crashed or overran, so that neither takes the tool down.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "report.h"

namespace vt::modcheck {

struct RunOptions {
  std::string module;  // as given on the command line
  std::string typeCode;
  std::string request;  // CreatePKCS10's request text, in the module's own format
  int threads = 4;
  int loads = 1000;
  int timeoutSeconds = 10;
};

// Runs every check; `print` gets each result as it comes.
Report runChecks(const RunOptions& options, const std::function<void(const CheckResult&)>& print);

}  // namespace vt::modcheck
