// The dispatch table: the control's 25 members as the host offers them, by
// the type library's names, in DISPID order, with each parameter's name and
// type and the kind of the [out, retval] value.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/control.h"
#include "platform/bstr.h"

namespace vt::native {

enum class ParamKind { Text, UInt };         // BSTR; UINT (0 to 4294967295)
enum class ResultKind { None, Text, Long, ULong };

struct Param {
  const char* name;
  ParamKind kind;
};

// A call's arguments, checked against the member's parameters: a BSTR for
// every text (overwritten before it is freed: arguments may be PINs) and a
// number for every UINT.
class Args {
 public:
  Args() = default;
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;
  ~Args();
  void addText(Bstr b);  // takes ownership
  void addNumber(uint32_t n);
  BstrIn text(std::size_t i) const { return texts_[i]; }
  uint32_t number(std::size_t i) const { return numbers_[i]; }

 private:
  std::vector<Bstr> texts_;        // by parameter position; null for numbers
  std::vector<uint32_t> numbers_;  // by parameter position; 0 for texts
};

struct Outcome {
  HResult hr = kSOk;
  nlohmann::json value;  // the [out, retval] as a script reads it; null for None
};

struct Member {
  const char* name;
  int dispid;
  std::vector<Param> params;
  ResultKind result;
  Outcome (*call)(Control& control, const Args& args);
};

const std::vector<Member>& members();
// Case-sensitive, as the type library names them; null when there is none.
const Member* findMember(std::string_view name);

}  // namespace vt::native
