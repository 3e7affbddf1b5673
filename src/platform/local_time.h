// The local wall-clock time, to the millisecond.
#pragma once

namespace vt {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// One reading of the local time (Windows: GetLocalTime; Linux: the realtime
// clock through localtime_r).
LocalTime localTimeNow() noexcept;

}  // namespace vt
