// Windows: CreateProcessW with a pipe for the child's standard output, read
// by polling with PeekNamedPipe against the time limit, TerminateProcess
// when it overruns.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "codec/command_line.h"
#include "platform/child/child_process.h"
#include "platform/child/line_reader.h"

namespace vt::modcheck {
namespace {

std::wstring widen(const std::string& s, UINT cp) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// One argument quoted as the C runtime splits a command line.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  const std::u16string quoted =
      commandLineArgument(std::u16string_view(reinterpret_cast<const char16_t*>(arg.data()), arg.size()));
  line.append(reinterpret_cast<const wchar_t*>(quoted.data()), quoted.size());
}

class WinChild final : public ChildProcess {
 public:
  WinChild(HANDLE process, HANDLE pipe) : process_(process), pipe_(pipe) {}
  ~WinChild() override {
    if (process_) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 5000);
      CloseHandle(process_);
    }
    if (pipe_) CloseHandle(pipe_);
  }
  ReadResult readLine(std::string& line, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (lines_.next(line)) return ReadResult::Line;
      if (!pipe_) return lines_.rest(line) ? ReadResult::Line : ReadResult::End;
      DWORD available = 0;
      if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) {
        CloseHandle(pipe_);
        pipe_ = nullptr;
        continue;
      }
      if (available == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return ReadResult::Timeout;
        Sleep(2);
        continue;
      }
      char buf[4096];
      DWORD n = 0;
      if (!ReadFile(pipe_, buf, available < sizeof buf ? available : sizeof buf, &n, nullptr) || n == 0) {
        CloseHandle(pipe_);
        pipe_ = nullptr;
        continue;
      }
      lines_.add(buf, n);
    }
  }
  void kill() override {
    if (process_) TerminateProcess(process_, 1);
  }
  int wait(std::string& how) override {
    if (!process_) return -1;
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    char text[64];
    if (code >= 0xC0000000u)
      std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    else
      std::snprintf(text, sizeof text, "exit status %lu", static_cast<unsigned long>(code));
    how = text;
    return static_cast<int>(code);
  }

 private:
  HANDLE process_;
  HANDLE pipe_;
  LineReader lines_;
};

}  // namespace

std::unique_ptr<ChildProcess> startChild(const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return nullptr;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring line;
  appendQuoted(line, widen(program, CP_UTF8));
  for (const std::string& a : args) {
    line += L' ';
    appendQuoted(line, widen(a, CP_ACP));  // as main() received them
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return std::make_unique<WinChild>(pi.hProcess, readEnd);
}

std::string selfExecutable() {
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  const int m = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), s.data(), m, nullptr, nullptr);
  return s;
}

std::u16string pathArgument(const std::string& arg) {
  const std::wstring w = widen(arg, CP_ACP);
  return std::u16string(w.begin(), w.end());
}

}  // namespace vt::modcheck
