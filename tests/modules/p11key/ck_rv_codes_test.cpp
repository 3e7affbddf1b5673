// The CK_RV table: complete enough to look up, each code a documented one,
// and the answers that pages and tests rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ck_rv_codes.h"
#include "p11key_status.h"

namespace p11key {
namespace {

TEST(CkRvTable, IsSortedWithoutDuplicatesSoLookupsFindEveryRow) {
  std::size_t n = 0;
  const RvCode* t = rvTable(n);
  ASSERT_GT(n, 80u);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      EXPECT_LT(t[i - 1].rv, t[i].rv) << t[i - 1].name << " before " << t[i].name;
    }
    EXPECT_EQ(codeForRv(t[i].rv), t[i].code) << t[i].name;
  }
}

TEST(CkRvTable, EveryCodeIsInTheModulesReadme) {
  std::ifstream in(std::string(VT_SOURCE_DIR) + "/modules/p11key/README.md");
  ASSERT_TRUE(in) << "README not found";
  std::stringstream text;
  text << in.rdbuf();
  std::size_t n = 0;
  const RvCode* t = rvTable(n);
  std::set<int> codes;
  for (std::size_t i = 0; i < n; ++i) codes.insert(t[i].code);
  for (int c : codes) {
    if (c == 0) continue;
    EXPECT_NE(text.str().find("| " + std::to_string(c) + " |"), std::string::npos) << "code " << c;
  }
  // And every row of the table is named in the README's mapping.
  for (std::size_t i = 0; i < n; ++i) EXPECT_NE(text.str().find(t[i].name), std::string::npos) << t[i].name;
}

TEST(CkRvTable, MapsWhatPagesTellApart) {
  const struct {
    CK_RV rv;
    int code;
    const char* what;
  } cases[] = {
      {CKR_OK, code::kOk, "success"},
      {CKR_PIN_INCORRECT, code::kPin, "wrong PIN"},
      {CKR_PIN_LEN_RANGE, code::kPin, "PIN of a wrong length"},
      {CKR_USER_PIN_NOT_INITIALIZED, code::kPin, "no user PIN yet"},
      {CKR_CANCEL, code::kPin, "PIN pad cancelled"},
      {CKR_PIN_LOCKED, code::kLocked, "locked"},
      {CKR_PIN_EXPIRED, code::kPinExpired, "expired"},
      {CKR_TOKEN_NOT_PRESENT, code::kNoToken, "absent"},
      {CKR_DEVICE_REMOVED, code::kNoToken, "removed during the call"},
      {CKR_SESSION_HANDLE_INVALID, code::kNoToken, "removed between calls"},
      {CKR_OBJECT_HANDLE_INVALID, code::kNotFound, "no such object"},
      {CKR_KEY_HANDLE_INVALID, code::kNotFound, "no such key"},
      {CKR_MECHANISM_INVALID, code::kUnsupported, "mechanism missing"},
      {CKR_HOST_MEMORY, code::kNoMemory, "out of memory"},
      {CKR_DEVICE_MEMORY, code::kStoreWrite, "token full"},
      {CKR_SESSION_EXISTS, code::kTokenBusy, "sessions of another program"},
      {CKR_CRYPTOKI_NOT_INITIALIZED, code::kNoLibrary, "library not initialised"},
      {CKR_BUFFER_TOO_SMALL, code::kNonsense, "the library contradicting its size"},
      {CKR_ARGUMENTS_BAD, code::kInternal, "our own fault"},
      {CKR_GENERAL_ERROR, code::kTokenFailed, "general error"},
      {CKR_VENDOR_DEFINED + 5, code::kTokenFailed, "a vendor's own code"},
      {0x7FFFFFF0UL, code::kTokenFailed, "a code newer than the table"},
  };
  for (const auto& c : cases) EXPECT_EQ(codeForRv(c.rv), c.code) << c.what;
}

}  // namespace
}  // namespace p11key
