// fakekey's answers and its record of calls.
//
// Answers: the text file "<module file>.cfg" beside the module, read at every
// call. One line per export; the last line naming an export wins; lines
// starting with '#' are comments. A line is the export's name and then
// settings, "name=value", separated by blanks; "out=" takes the rest of the
// line, so it comes last:
//   ret=N    what the export returns when it answers (default 0; for the
//            checks the truth value, default 1; for GetListNum the count)
//   qret=N   what a size query (null output pointer) returns (default 0)
//   need=N   the buffer size the answer needs (default: the output's length,
//            plus 1 for text answers). Offered less, the export returns -1101
//            and leaves N in the size variable
//   size=N   the size variable after an answer (default: the output's length)
//   result=N deleteTempKeyOrCert's result value (default 0)
//   hex=HEX  the output as bytes
//   out=TEXT the output as text (to the end of the line)
// Example:  GetMediaID need=5000 out=A|B
//
// Calls: every call appends one line to "<module file>.calls": the export's
// name, then its inputs as "name=value": texts and bytes as upper-case hex of
// their bytes (up to the NUL for texts), "null" for a null pointer, numbers
// in decimal. Example:  GetIDValue media=534E31 out=null size=0
#pragma once
#include <string>
#include <vector>

namespace fakekey {

struct Answer {
  int ret = 0;
  int qret = 0;
  long need = -1;
  long size = -1;
  int result = 0;
  bool haveOutput = false;
  bool text = false;
  std::vector<unsigned char> output;
};

// The answer for `exportName`; `defaultRet` when no line names it.
Answer answerFor(const char* exportName, int defaultRet);

// One record of a call.
class CallRecord {
 public:
  explicit CallRecord(const char* exportName);
  ~CallRecord();  // appends the line
  CallRecord& text(const char* name, const char* value);
  CallRecord& bytes(const char* name, const unsigned char* value, long length);
  CallRecord& number(const char* name, long value);
  CallRecord& pointer(const char* name, const void* value);
  // A counted text: its bytes as `name`, then its length as `lengthName`.
  CallRecord& counted(const char* name, const char* lengthName, const char* value, int length);

 private:
  std::string line_;
};

}  // namespace fakekey
