// Loading 'Windows Registry Editor Version 5.00' files.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory_registry.h"

namespace vt {
namespace {

TEST(RegFile, LoadsStringsDwordsHexAndDeletions) {
  MemoryRegistry r;
  std::string error;
  ASSERT_TRUE(loadRegFile(r,
                          "Windows Registry Editor Version 5.00\r\n"
                          "\r\n"
                          "; a comment\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK01]\r\n"
                          "\"TEVHardCtrlPath\"=\"C:\\\\keys\\\\soft \\\"key\\\".dll\"\r\n"
                          "\"TEVMID\"=dword:0000002a\r\n"
                          "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                          "\"Bin\"=hex:01,02,\\\r\n"
                          "  03\r\n"
                          "@=\"default\"\r\n"
                          "\"Gone\"=\"x\"\r\n"
                          "\"Gone\"=-\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Tmp]\r\n"
                          "[-HKEY_CURRENT_USER\\Software\\Tmp]\r\n",
                          error))
      << error;
  const std::u16string key = u"SOFTWARE\\Orvane\\CertDllConfig\\SoftK01";
  std::u16string v;
  ASSERT_TRUE(readString(r, Hive::LocalMachine, key, u"TEVHardCtrlPath", v));
  EXPECT_EQ(v, u"C:\\keys\\soft \"key\".dll");
  ASSERT_TRUE(readString(r, Hive::LocalMachine, key, u"", v));
  EXPECT_EQ(v, u"default");
  std::unique_ptr<RegKey> k;
  ASSERT_EQ(r.openKey(Hive::LocalMachine, key, RegAccess::QueryValue, k), kRegOk);
  RegType t;
  std::vector<uint8_t> d;
  ASSERT_EQ(k->queryValue(u"TEVMID", t, d, 4), kRegOk);
  uint32_t mid;
  std::memcpy(&mid, d.data(), 4);
  EXPECT_EQ(t, RegType::Dword);
  EXPECT_EQ(mid, 42u);
  ASSERT_EQ(k->queryValue(u"Expand", t, d, 64), kRegOk);
  EXPECT_EQ(t, RegType::ExpandSz);
  EXPECT_EQ(d.size(), 8u);
  ASSERT_EQ(k->queryValue(u"Bin", t, d, 64), kRegOk);
  EXPECT_EQ(t, RegType::Binary);
  EXPECT_EQ(d, (std::vector<uint8_t>{1, 2, 3})) << "a continued hex list";
  EXPECT_EQ(k->queryValue(u"Gone", t, d, 64), kRegNotFound);
  EXPECT_NE(r.openKey(Hive::CurrentUser, u"Software\\Tmp", RegAccess::QueryValue, k), kRegOk);
}

TEST(RegFile, ReadsUtf16WithItsByteOrderMark) {
  const std::u16string text = u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"\u4E2D\"\r\n";
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  MemoryRegistry r;
  std::string error;
  ASSERT_TRUE(loadRegFile(r, bytes, error)) << error;
  std::u16string v;
  ASSERT_TRUE(readString(r, Hive::CurrentUser, u"K", u"n", v));
  EXPECT_EQ(v, u"\u4E2D");
}

TEST(RegFile, RejectsMalformedTextNamingTheLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\K]\n", "line 1"},
      {"unknown root", "Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\K]\n", "line 2"},
      {"value outside a key", "Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", "line 2"},
      {"bad dword", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=dword:xyz\n", "line 3"},
      {"unterminated string", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=\"b\n", "line 3"},
      {"bad hex", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=hex:0g\n", "line 3"},
      {"malformed UTF-8", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=\"\xC3\x28\"\n", "not UTF-16 or valid UTF-8"},
      {"overlong UTF-8", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=\"\xC0\xAF\"\n", "not UTF-16 or valid UTF-8"},
      {"dword of nine digits", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=dword:000000001\n", "line 3"},
      {"hex type of nine digits", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=hex(100000000):00\n", "line 3"},
      {"odd hex digit", "Windows Registry Editor Version 5.00\n[HKCU\\K]\n\"a\"=hex:01,2\n", "line 3"},
      {"empty", "", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry r;
    std::string error;
    EXPECT_FALSE(loadRegFile(r, c.text, error));
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
  }
}

// hex(7) as regedit exports a REG_MULTI_SZ: UTF-16LE, NUL after each
// string and one more after the list, folded over lines.
TEST(RegFile, LoadsMultiStringsAsRegeditWritesThem) {
  MemoryRegistry r;
  std::string error;
  ASSERT_TRUE(loadRegFile(r,
                          "Windows Registry Editor Version 5.00\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\r\n"
                          "\"AllowedOrigins\"=hex(7):68,00,74,00,74,00,70,00,73,00,3a,00,2f,00,2f,00,\\\r\n"
                          "  61,00,00,00,2a,00,00,00,00,00\r\n"
                          "\"Empty\"=hex(7):00,00\r\n",
                          error))
      << error;
  std::vector<std::u16string> got;
  ASSERT_EQ(readMultiString(r, Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy", u"AllowedOrigins", got), kRegOk);
  EXPECT_EQ(got, (std::vector<std::u16string>{u"https://a", u"*"}));
  ASSERT_EQ(readMultiString(r, Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy", u"Empty", got), kRegOk);
  EXPECT_TRUE(got.empty());

  MemoryRegistry odd;
  EXPECT_FALSE(loadRegFile(odd, "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\K]\r\n\"M\"=hex(7):61,00,00\r\n",
                           error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(RegFile, HexDigitsOfEitherCaseInDwordsTypesAndBytes) {
  MemoryRegistry r;
  std::string error;
  ASSERT_TRUE(loadRegFile(r,
                          "Windows Registry Editor Version 5.00\n[HKCU\\K]\n"
                          "\"lower\"=dword:0000002a\n\"upper\"=dword:0000002A\n"
                          "\"typeLower\"=hex(b):Ab,cD\n\"typeUpper\"=hex(B):AB,cd\n",
                          error))
      << error;
  std::unique_ptr<RegKey> k;
  ASSERT_EQ(r.openKey(Hive::CurrentUser, u"K", RegAccess::QueryValue, k), kRegOk);
  const struct {
    const char16_t* name;
    RegType type;
    std::vector<uint8_t> data;
  } cases[] = {
      {u"lower", RegType::Dword, {42, 0, 0, 0}},
      {u"upper", RegType::Dword, {42, 0, 0, 0}},
      {u"typeLower", static_cast<RegType>(11), {0xab, 0xcd}},
      {u"typeUpper", static_cast<RegType>(11), {0xab, 0xcd}},
  };
  for (const auto& c : cases) {
    RegType t;
    std::vector<uint8_t> d;
    ASSERT_EQ(k->queryValue(c.name, t, d, 64), kRegOk) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(t, c.type);
    EXPECT_EQ(d, c.data);
  }
}

}  // namespace
}  // namespace vt
