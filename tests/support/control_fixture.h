// A control object over a fake registry, fake modules and a log in a
// temporary folder with a clock the test sets.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/env.h"
#include "core/diagnostic_log.h"
#include "platform/error_info.h"
#include "platform/memory_registry.h"
#include "support/fake_modules.h"
#include "support/temp_dir.h"

namespace vt::test {

class FixedClock : public LogClock {
 public:
  LocalTime time{2025, 1, 5, 14, 3, 9, 42};
  LocalTime now() override { return time; }
};

// The host of the example record: C:\Apps\host.exe, process 0x1a2c, thread 0x9f0.
class FixedHost : public LogHost {
 public:
  std::u16string path = u"C:\\Apps\\host.exe";
  uint32_t process = 6700;
  uint32_t thread = 0x9f0;
  std::u16string executablePath() override { return path; }
  uint32_t threadId() override { return thread; }
  uint32_t processId() override { return process; }
};

struct KeyTypeValues {
  std::u16string hardCtrlPath;
  std::u16string softCtrlPath;
  std::u16string ctrlEdition;
  std::optional<uint32_t> mid;
};

class ControlTest : public ::testing::Test {
 public:
  ControlTest();
  void SetUp() override;

  // Adds HKLM\SOFTWARE\Orvane\CertDllConfig\<subkey> with the values given.
  void addKeyType(const std::u16string& subkey, const KeyTypeValues& values);
  // A key type whose hard and soft modules are both the fake `module`.
  FakeModule& addFakeType(const std::u16string& subkey, const std::u16string& module);
  // The same with a key-type module whose every export answers its default.
  FakeModule& addFakeKeyType(const std::u16string& subkey, const std::u16string& module);

  // HKLM\SOFTWARE\Orvane\VartokPolicy, AllowedOrigins: these entries as a
  // REG_MULTI_SZ (in another hive when `hive` says so).
  void setOriginPolicy(const std::vector<std::u16string>& entries, Hive hive = Hive::LocalMachine);

  // What a member leaves that publishes a failure: `code` in errorNo, no
  // module still loaded, and COM error information with `message` (taken,
  // and returned for further checks; empty when there was none).
  std::optional<ErrorInfoRecord> expectPublished(StatusCode code, const char16_t* message);

  // The text of the log file for the fixed clock's day ("" when none).
  std::string logText() const;
  std::filesystem::path logFile() const;

  MemoryRegistry registry;
  FakeModuleLoader modules;
  TempDir logDir;
  FixedClock clock;
  FixedHost host;
  DiagnosticLog log;
  Env env;
  Control control;
};

// A BSTR for an [in] argument, freed at the end of the statement's scope.
class In {
 public:
  In(std::u16string_view s);
  ~In();
  operator BstrIn() const { return b_; }

 private:
  Bstr b_;
};

// Takes an [out] BSTR's text and frees it; "(null)" marks an unset one.
std::u16string take(Bstr& b);

std::string utf8(std::u16string_view s);

}  // namespace vt::test
