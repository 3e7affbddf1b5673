// Values through the process's real registry (Win32 under Wine, the
// in-memory one natively), in a key of this process's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/process_info.h"
#include "platform/registry.h"

namespace vt {
namespace {

// A key of this process's own under HKCU, gone before and after the test.
class RealRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char c : std::to_string(currentProcessId())) path.push_back(static_cast<char16_t>(c));
    r.deleteTree(Hive::CurrentUser, path);
    ASSERT_EQ(r.createKey(Hive::CurrentUser, path, RegAccess::ReadWrite, key), kRegOk);
  }
  void TearDown() override {
    key.reset();
    EXPECT_EQ(r.deleteTree(Hive::CurrentUser, path), kRegOk);
  }
  Registry& r = systemRegistry();
  std::u16string path = u"Software\\Orvane\\VartokTest\\values-";
  std::unique_ptr<RegKey> key;
};

TEST_F(RealRegistry, ReadsMultiStringsAsWritten) {
  const char16_t text[] = u"https://bank.example\0https://*.b\u00FCcher.example\0";  // and the literal's NUL
  const std::u16string data(text, sizeof text / 2);
  ASSERT_EQ(key->setValue(u"AllowedOrigins", RegType::MultiSz, data.data(), data.size() * 2), kRegOk);
  std::vector<std::u16string> got;
  EXPECT_EQ(readMultiString(r, Hive::CurrentUser, path, u"AllowedOrigins", got), kRegOk);
  EXPECT_EQ(got, (std::vector<std::u16string>{u"https://bank.example", u"https://*.b\u00FCcher.example"}));
  EXPECT_EQ(readMultiString(r, Hive::CurrentUser, path, u"Missing", got), kRegNotFound);
}

// Values of no bytes at all, which RegSetValueExW stores as they are: each
// reads as present and empty, of its own type.
TEST_F(RealRegistry, ZeroLengthValuesReadAsEmpty) {
  const struct {
    const char* name;
    RegType type;
  } cases[] = {
      {"REG_SZ", RegType::Sz},
      {"REG_EXPAND_SZ", RegType::ExpandSz},
      {"REG_MULTI_SZ", RegType::MultiSz},
      {"REG_BINARY", RegType::Binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(key->setValue(u"Empty", c.type, nullptr, 0), kRegOk);
    RegType type = RegType::None;
    std::vector<uint8_t> data{1, 2, 3};
    ASSERT_EQ(key->queryValue(u"Empty", type, data, 1024), kRegOk);
    EXPECT_EQ(type, c.type);
    EXPECT_TRUE(data.empty());

    std::u16string text = u"stale";
    const bool isText = c.type == RegType::Sz || c.type == RegType::ExpandSz;
    EXPECT_EQ(readString(r, Hive::CurrentUser, path, u"Empty", text), isText);
    if (isText) EXPECT_EQ(text, u"");
    std::vector<std::u16string> strings{u"stale"};
    EXPECT_EQ(readMultiString(r, Hive::CurrentUser, path, u"Empty", strings),
              c.type == RegType::MultiSz ? kRegOk : kRegWrongType);
    EXPECT_TRUE(strings.empty());
  }
}

// Values read into the caller's buffers, with one open of the key: a value
// that does not fit is kRegMoreData with the size it needs, never cut; and a
// walk's subkey reads its own values.
TEST_F(RealRegistry, ReadsValuesIntoTheCallersBuffers) {
  const char16_t text[] = u"C:\\Program Files\\Vartok\\key.dll";  // 68 bytes with the NUL
  ASSERT_EQ(key->setValue(u"TEVHardCtrlPath", RegType::Sz, text, sizeof text), kRegOk);
  const uint32_t mid = 52;
  ASSERT_EQ(key->setValue(u"TEVMID", RegType::Dword, &mid, 4), kRegOk);
  const struct {
    const char* name;
    const char16_t* value;
    uint32_t capacity;
    RegStatus status;
    uint32_t size;
  } cases[] = {
      {"a buffer of the value's size", u"TEVHardCtrlPath", sizeof text, kRegOk, sizeof text},
      {"a larger buffer, the name in another case", u"tevhardctrlpath", 256, kRegOk, sizeof text},
      {"one byte short", u"TEVHardCtrlPath", sizeof text - 1, kRegMoreData, sizeof text},
      {"no room at all", u"TEVHardCtrlPath", 0, kRegMoreData, sizeof text},
      {"a DWORD", u"TEVMID", 4, kRegOk, 4},
      {"a missing value", u"TEVSoftCtrlPath", 256, kRegNotFound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t buffer[256] = {};
    ValueRead read{c.value, buffer, c.capacity};
    ASSERT_EQ(r.readValues(Hive::CurrentUser, path, &read, 1), kRegOk);
    EXPECT_EQ(read.status, c.status);
    if (c.status != kRegNotFound) EXPECT_EQ(read.size, c.size);
    if (c.status == kRegOk) EXPECT_EQ(std::memcmp(buffer, c.size == 4 ? static_cast<const void*>(&mid) : text, c.size), 0);
  }
  ValueRead none{u"TEVMID", nullptr, 0, kRegInvalidParam};
  EXPECT_EQ(r.readValues(Hive::CurrentUser, path + u"\\Gone", &none, 1), kRegNotFound);
  EXPECT_EQ(none.status, kRegInvalidParam) << "no read is made in a key that did not open";

  std::unique_ptr<RegKey> sub;
  for (const char16_t* n : {u"B000001", u"A000002"})
    ASSERT_EQ(writeString(r, Hive::CurrentUser, path + u"\\" + n, u"TEVCtrlEdition", n), kRegOk);
  struct Visitor final : SubkeyVisitor {
    std::u16string seen;
    bool visit(std::u16string_view name, SubkeyValues& values) override {
      char16_t edition[16] = {};
      ValueRead read{u"TEVCtrlEdition", edition, sizeof edition - 2};
      if (values.read(&read, 1) == kRegOk && read.status == kRegOk) seen += std::u16string(name) + u"=" + edition + u";";
      return true;
    }
  } visitor;
  EXPECT_EQ(r.visitSubkeys(Hive::CurrentUser, path, false, visitor), kRegOk);
  // Windows enumerates subkeys in name order, the in-memory registry in the order made.
  EXPECT_TRUE(visitor.seen == u"A000002=A000002;B000001=B000001;" || visitor.seen == u"B000001=B000001;A000002=A000002;")
      << std::string(visitor.seen.begin(), visitor.seen.end());
}

}  // namespace
}  // namespace vt
