// The signature-value check that softkey-admin offers the demo.
#include "sign_check.h"
#include "soft_key_fixture.h"

namespace softkey::test {
namespace {

using SignCheckTest = SoftKeyTest;

std::string upperHex(const Bytes& b) {
  std::string h = toHex(b);
  for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return h;
}

TEST_F(SignCheckTest, AcceptsTheControlsTextAndRejectsAChangedOne) {
  initialised("SK1");
  pin = "123456";
  std::string ec1, ec2, rsa;
  ASSERT_EQ(key.createRequest("SK1", "CN=a;KEY=EC256", 4096, ec1), code::kOk);
  ASSERT_EQ(key.createRequest("SK1", "CN=b;KEY=EC256;FORMAT=BASE64", 4096, ec2), code::kOk);
  ASSERT_EQ(key.createRequest("SK1", "CN=c", 4096, rsa), code::kOk);
  const uint8_t random[4] = {0, 0, 0, 42};

  const struct {
    const char* name;
    std::string requests;
  } cases[] = {{"one EC", ec1}, {"two EC", ec1 + "||" + ec2}, {"RSA then EC", rsa + "||" + ec1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes info, out;
    std::string error;
    ASSERT_TRUE(keyInfoFromRequests(c.requests, info, error)) << error;
    std::size_t size = 0;
    ASSERT_EQ(key.signValue("SK1", random, info, false, out, size), code::kOk);
    // What the control hands the page: several EC records as hex joined by "||", else the whole.
    std::string text;
    if (out[1] == 0x40 && out.size() >= 134) {
      for (std::size_t i = 0; i + 66 <= out.size(); i += 68)
        text += (text.empty() ? "" : "||") + upperHex(Bytes(out.begin() + i, out.begin() + i + 66));
    } else {
      text = upperHex(out);
    }
    EXPECT_TRUE(checkSignValue(c.requests, 42, text, error)) << error;
    EXPECT_FALSE(checkSignValue(c.requests, 43, text, error));
    std::string changed = text;
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(checkSignValue(c.requests, 42, changed, error));
  }
}

}  // namespace
}  // namespace softkey::test
