#include "support/control_fixture.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "codec/utf8.h"
#include "core/error_no.h"
#include "core/key_type_registry.h"
#include "platform/error_info.h"

namespace vt::test {

ControlTest::ControlTest()
    : log((logDir.path() / "Ardel_TEV.log").string(), clock, host), env{registry, modules, log}, control(env) {}

void ControlTest::SetUp() {
  setErrorNo(0);
  takeErrorInfo();
}

void ControlTest::addKeyType(const std::u16string& subkey, const KeyTypeValues& v) {
  const std::u16string path = std::u16string(kConfigKeyPath) + u"\\" + subkey;
  std::unique_ptr<RegKey> key;
  ASSERT_EQ(registry.createKey(Hive::LocalMachine, path, RegAccess::ReadWrite, key), kRegOk);
  if (!v.hardCtrlPath.empty()) writeString(registry, Hive::LocalMachine, path, u"TEVHardCtrlPath", v.hardCtrlPath);
  if (!v.softCtrlPath.empty()) writeString(registry, Hive::LocalMachine, path, u"TEVSoftCtrlPath", v.softCtrlPath);
  if (!v.ctrlEdition.empty()) writeString(registry, Hive::LocalMachine, path, u"TEVCtrlEdition", v.ctrlEdition);
  if (v.mid) writeDword(registry, Hive::LocalMachine, path, u"TEVMID", *v.mid);
}

FakeModule& ControlTest::addFakeType(const std::u16string& subkey, const std::u16string& module) {
  addKeyType(subkey, {module, module, u"", std::nullopt});
  return modules.add(module);
}

FakeModule& ControlTest::addFakeKeyType(const std::u16string& subkey, const std::u16string& module) {
  return addFakeType(subkey, module).keyExports();
}

void ControlTest::setOriginPolicy(const std::vector<std::u16string>& entries, Hive hive) {
  std::u16string data;
  for (const auto& e : entries) data += e + u'\0';
  data += u'\0';
  std::unique_ptr<RegKey> key;
  ASSERT_EQ(registry.createKey(hive, u"SOFTWARE\\Orvane\\VartokPolicy", RegAccess::ReadWrite, key), kRegOk);
  ASSERT_EQ(key->setValue(u"AllowedOrigins", RegType::MultiSz, data.data(), data.size() * 2), kRegOk);
}

std::optional<ErrorInfoRecord> ControlTest::expectPublished(StatusCode code, const char16_t* message) {
  EXPECT_EQ(errorNo(), code);
  EXPECT_EQ(modules.live(), 0) << "the module is freed on every path";
  std::optional<ErrorInfoRecord> info = takeErrorInfo();
  if (!info) {
    ADD_FAILURE() << "no COM error information for " << code;
    return info;
  }
  EXPECT_EQ(info->description, message);
  return info;
}

std::filesystem::path ControlTest::logFile() const {
  char name[64];
  std::snprintf(name, sizeof name, "Ardel_TEV.log_%04d%02d%02d.log", clock.time.year, clock.time.month,
                clock.time.day);
  return logDir.path() / name;
}

std::string ControlTest::logText() const {
  std::ifstream in(logFile(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

In::In(std::u16string_view s) : b_(allocBstr(s)) {}
In::~In() { freeBstr(b_); }

std::u16string take(Bstr& b) {
  if (!b) return u"(null)";
  std::u16string s = bstrWhole(b);
  freeBstr(b);
  b = nullptr;
  return s;
}

std::string utf8(std::u16string_view s) {
  if (auto text = utf16ToUtf8(s)) return *text;
  // Not valid UTF-16 (a lone surrogate): every unit past ASCII as \uXXXX,
  // so that what it holds still shows.
  std::string out;
  for (char16_t c : s) {
    char unit[8];
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else out.append(unit, static_cast<std::size_t>(std::snprintf(unit, sizeof unit, "\\u%04X", unsigned(c))));
  }
  return out;
}

}  // namespace vt::test
