// The request text CreatePKCS10 takes.
#include <gtest/gtest.h>

#include "request_text.h"
#include "softkey_status.h"

namespace softkey {
namespace {

using Subject = std::vector<std::pair<std::string, std::string>>;

TEST(RequestText, ReadsSubjectKeyAndFormat) {
  const struct {
    const char* text;
    Subject subject;
    KeyKind kind;
    RequestFormat format;
  } cases[] = {
      {"CN=Alice", {{"CN", "Alice"}}, KeyKind::Rsa2048, RequestFormat::Pem},
      {" c = CN ; o=Example Bank;OU=A;OU=B; cn=Alice Li ;key=ec256;",
       {{"C", "CN"}, {"O", "Example Bank"}, {"OU", "A"}, {"OU", "B"}, {"CN", "Alice Li"}},
       KeyKind::Ec256,
       RequestFormat::Pem},
      {"CN=x;KEY=RSA3072;FORMAT=base64", {{"CN", "x"}}, KeyKind::Rsa3072, RequestFormat::Base64},
      {"E=a@b.example;;CN=x;KEY=RSA4096", {{"emailAddress", "a@b.example"}, {"CN", "x"}}, KeyKind::Rsa4096,
       RequestFormat::Pem},
      {"CN=a=b", {{"CN", "a=b"}}, KeyKind::Rsa2048, RequestFormat::Pem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RequestOrder order;
    ASSERT_EQ(parseRequestText(c.text, order), code::kOk);
    EXPECT_EQ(order.subject, c.subject);
    EXPECT_EQ(order.kind, c.kind);
    EXPECT_EQ(order.format, c.format);
  }
}

TEST(RequestText, RefusesMalformedAndUnsupportedTexts) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"", code::kRequest},
      {"KEY=EC256", code::kRequest},             // no subject
      {"CN=", code::kRequest},                   // empty value
      {"CN", code::kRequest},                    // no '='
      {"XX=1;CN=a", code::kRequest},             // unknown name
      {"CN=a;KEY=RSA2048;KEY=EC256", code::kRequest},
      {"CN=a\tb\x01", code::kRequest},           // control character
      {"CN=a;KEY=RSA1024", code::kUnsupported},
      {"CN=a;KEY=EC384", code::kUnsupported},
      {"CN=a;FORMAT=DER", code::kUnsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RequestOrder order;
    EXPECT_EQ(parseRequestText(c.text, order), c.code);
  }
}

TEST(RequestText, MakesASignedRequestInEitherFormat) {
  RequestOrder order;
  ASSERT_EQ(parseRequestText("C=CN;O=Example Bank;CN=Alice|Li;FORMAT=BASE64;KEY=EC256", order), code::kOk);
  EvpPkeyPtr key = generateKeyPair(order.kind);
  std::string text, dn;
  ASSERT_EQ(makeRequest(order, key.get(), text, dn), code::kOk);
  EXPECT_EQ(dn, "CN=Alice\\7CLi,O=Example Bank,C=CN");
  EXPECT_EQ(text.find("-----"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  const auto der = DecodeBase64Strict(text);
  ASSERT_TRUE(der);
  const unsigned char* p = der->data();
  X509ReqPtr req(d2i_X509_REQ(nullptr, &p, static_cast<long>(der->size())));
  ASSERT_TRUE(req);
  EXPECT_EQ(X509_REQ_verify(req.get(), X509_REQ_get0_pubkey(req.get())), 1);

  order.format = RequestFormat::Pem;
  ASSERT_EQ(makeRequest(order, key.get(), text, dn), code::kOk);
  EXPECT_EQ(text.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
}

TEST(RequestText, ACountryThatIsNotTwoLettersFailsTheRequest) {
  RequestOrder order;
  ASSERT_EQ(parseRequestText("C=China;CN=a;KEY=EC256", order), code::kOk);
  EvpPkeyPtr key = generateKeyPair(order.kind);
  std::string text, dn;
  EXPECT_EQ(makeRequest(order, key.get(), text, dn), code::kRequest);
}

}  // namespace
}  // namespace softkey
