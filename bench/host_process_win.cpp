#include "host_process_win.h"

#include <windows.h>
#include <objbase.h>

#include <cstdint>

#include "host/native/extension_ids.h"
#include "host_wire_round_trip.h"

namespace vt::bench {
namespace {

void closeHandle(void*& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

// Reads or writes (io: ReadFile or WriteFile) until all n bytes are
// through; false at an error or the end of the pipe.
template <class Byte, class Io>
bool whole(Io io, HANDLE h, Byte* p, std::size_t n) {
  while (n) {
    DWORD done = 0;
    if (!io(h, p, static_cast<DWORD>(n), &done, nullptr) || done == 0) return false;
    p += done;
    n -= done;
  }
  return true;
}

bool writeAll(HANDLE h, const char* p, std::size_t n) { return whole(WriteFile, h, p, n); }
bool readAll(HANDLE h, char* p, std::size_t n) { return whole(ReadFile, h, p, n); }

}  // namespace

void initializeLikeTheHost() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

HostProcess::HostProcess(const std::wstring& program) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    CloseHandle(inRead);
    CloseHandle(inWrite);
    return;
  }
  // Only the host's ends go to the host: an inherited write end of its
  // input would keep that input open after we close ours.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);  // the browser's log
  // The caller as Chromium names it, which the host checks.
  std::wstring commandLine = L"\"" + program + L"\" chrome-extension://";
  for (const char* c = native::kChromiumExtensionId; *c; ++c) commandLine += static_cast<wchar_t>(*c);
  commandLine += L"/";
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &info);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (!started) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  toHost_ = inWrite;
  fromHost_ = outRead;
}

HostProcess::~HostProcess() { finish(); }

long HostProcess::finish() {
  closeHandle(toHost_);
  closeHandle(fromHost_);
  if (!process_) return -1;
  long code = -1;
  if (WaitForSingleObject(process_, 60000) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    if (GetExitCodeProcess(process_, &exit)) code = static_cast<long>(exit);
  } else {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
  }
  closeHandle(process_);
  return code;
}

bool HostProcess::roundTrip(const std::string& message, std::string& answer) {
  if (!running() || !toHost_) return false;
  return wireRoundTrip([this](const char* p, std::size_t n) { return writeAll(toHost_, p, n); },
                         [this](char* p, std::size_t n) { return readAll(fromHost_, p, n); }, message, answer);
}

}  // namespace vt::bench
