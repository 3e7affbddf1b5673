// The control's members as the command line names them: each with its
// arguments (texts, or a number for nRandom) and the kind of its result.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/control.h"

namespace vt::cli {

struct Outcome {
  HResult hr = kSOk;
  std::optional<std::u16string> text;  // a BSTR result
  std::optional<int64_t> number;       // a long result
};

struct Member {
  const char* name;
  std::vector<const char*> params;  // "bstrType", ..., "nRandom" (a number)
  const char* result;               // what it returns, for --help
  Outcome (*call)(Control& control, const std::vector<std::u16string>& args);
};

const std::vector<Member>& members();
const Member* findMember(const std::string& name);  // case-sensitive, as the type library names them

}  // namespace vt::cli
