// A child run of this tool: started with arguments, read line by line with
// a time limit, killed when it overruns, and its ending described.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace vt::modcheck {

enum class ReadResult { Line, End, Timeout };

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;  // kills a child still running
  // The next line of its standard output (without the newline).
  virtual ReadResult readLine(std::string& line, int timeoutMs) = 0;
  virtual void kill() = 0;
  // Waits for it to end: its exit status, and how it ended in words.
  virtual int wait(std::string& how) = 0;
};

// Null when it cannot be started.
std::unique_ptr<ChildProcess> startChild(const std::string& program, const std::vector<std::string>& args);

// This program's own file.
std::string selfExecutable();

// A module path given on the command line, as the loader takes it.
std::u16string pathArgument(const std::string& arg);

}  // namespace vt::modcheck
