#include "platform/log_facts.h"

#include "platform/process_info.h"

namespace vt {

namespace {
class SystemClock : public LogClock {
 public:
  LocalTime now() override { return localTimeNow(); }
};

class SystemHost : public LogHost {
 public:
  std::u16string executablePath() override { return vt::executablePath(); }
  uint32_t threadId() override { return currentThreadId(); }
  uint32_t processId() override { return currentProcessId(); }
};
}  // namespace

LogClock& systemLogClock() {
  static SystemClock clock;
  return clock;
}

LogHost& systemLogHost() {
  static SystemHost host;
  return host;
}

}  // namespace vt
