// The control's members as the command line names them: each with its
// arguments (texts, or a number for nRandom) and the kind of its result.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/control.h"
#include "platform/secret.h"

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
  // Every argument is held as a secret: any of them may be a PIN.
  Outcome (*call)(Control& control, const std::vector<SecretWide>& args);
};

const std::vector<Member>& members();
const Member* findMember(const std::string& name);  // case-sensitive, as the type library names them

}  // namespace vt::cli
