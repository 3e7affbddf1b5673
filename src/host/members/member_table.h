// The control's 25 members as its hosts offer them by name (vartok-cli, the
// native messaging host): the type library's names in DISPID order, each
// with its parameters' names and types, the kind of its [out, retval] and
// one call that takes the arguments as BSTRs and numbers. The hosts convert
// their own arguments (command-line texts, JSON) and present the result in
// their own way. The rows are made from the member table (core/members.table).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/control.h"
#include "platform/bstr.h"

namespace vt::host {

enum class ParamKind { Text, UInt };  // BSTR; UINT (0 to 4294967295)
enum class ResultKind { None, Text, Long, ULong };

struct Param {
  const char* name;
  ParamKind kind;
};

// A call's arguments by parameter position, held as the host holds them.
class CallArgs {
 public:
  virtual BstrIn text(std::size_t i) const = 0;      // a Text parameter
  virtual uint32_t number(std::size_t i) const = 0;  // a UInt parameter

 protected:
  ~CallArgs() = default;
};

// What the member left: its status and its [out, retval].
struct CallResult {
  HResult hr = kSOk;
  BstrOwner text;      // ResultKind::Text; null when the member left it unset
  int64_t number = 0;  // ResultKind::Long and ULong; 0 when unset
};

struct Member {
  const char* name;
  int dispid;
  std::vector<Param> params;
  ResultKind result;
  // What vartok-cli prints for the result (its --help); null when it prints
  // none and the status alone tells (errorNo).
  const char* cliResult;
  void (*call)(Control& control, const CallArgs& args, CallResult& out);
};

const std::vector<Member>& members();
// Case-sensitive, as the type library names them; null when there is none.
const Member* findMember(std::string_view name);

}  // namespace vt::host
