// The native messaging host as it is built: a request carrying a PIN, read,
// parsed, answered, leaves no copy of the PIN in freed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/diagnostic_log.h"
#include "core/env.h"
#include "freed_memory_scan.h"
#include "host/native/wire_message.h"
#include "host/native/session.h"
#include "key_store.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"
#include "support/control_fixture.h"
#include "../modules/softkey/set_env.h"

namespace vt::test {
namespace {

class StringSource : public native::ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t n) override {
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

TEST(HostPinTest, AnInitCardRequestLeavesNoCopy) {
  TempDir dir;
  const std::string built = std::string(VT_MODULES_DIR) + "/VtSoftKey" + VT_MODULE_SUFFIX;
  std::filesystem::copy_file(built, dir.path() / "sk.so");
  softkey::test::setEnv("VARTOK_SOFTKEY_STORE", (dir.path() / "store").c_str());
  softkey::test::setEnv("VARTOK_PINENTRY", "/nonexistent/pinentry");
  softkey::KeyStore store(dir.path() / "store");
  ASSERT_EQ(store.plug("SK1", "Test CSP"), 0);
  MemoryRegistry registry;
  std::string error;
  ASSERT_TRUE(loadRegFile(registry,
                          "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07]\n"
                          "\"TEVHardCtrlPath\"=\"" + (dir.path() / "sk.so").string() + "\"\n"
                          "\"TEVSoftCtrlPath\"=\"" + (dir.path() / "sk.so").string() + "\"\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\n"
                          "\"AllowedOrigins\"=hex(7):68,00,74,00,74,00,70,00,73,00,3a,00,2f,00,2f,00,62,00,2e,00,\\\n"
                          "  65,00,78,00,00,00,00,00\n",
                          error))
      << error;
  DiagnosticLog log((dir.path() / "Ardel_TEV.log").string(), systemLogClock());
  Env env{registry, systemModuleLoader(), log};
  for (const char* pin : {"802613", "4815162342108DKQ7XLM93PRZ5TWA"}) {
    SCOPED_TRACE(pin);
    const std::string request = std::string("{\"id\": 7, \"origin\": \"https://b.ex\", \"topOrigin\": \"https://b.ex\", \"member\": \"initCard\", \"args\": [\"") +
                                pin + "\", \"07\"]}";
    std::string bytes = native::encodeWireMessage(request);
    std::optional<std::string> answer;
    {
      StringSource in(std::move(bytes));
      FreedMemoryScan scan(pin);
      {
        native::Session session(env, false);
        native::WireMessage message = native::readWireMessage(in);
        answer = session.answer(message);
      }
      scan.stop();
      EXPECT_EQ(scan.findings(), 0) << scan.report();
    }
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("\"ok\":true"), std::string::npos) << *answer;
  }
  softkey::test::setEnv("VARTOK_SOFTKEY_STORE", nullptr);
  softkey::test::setEnv("VARTOK_PINENTRY", nullptr);
}

}  // namespace
}  // namespace vt::test
