#include <windows.h>

#include "platform/local_time.h"

namespace vt {

LocalTime localTimeNow() noexcept {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace vt
