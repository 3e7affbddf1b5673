// The user's certificate out of PKCS#7 data or a bare certificate.
#include <gtest/gtest.h>

#include "crypto_fixtures.h"
#include "enrol/pkcs7_certificate.h"

namespace vt::test {
namespace {

struct Certs {
  Chain chain = makeChain();
  X509Ptr second = makeCertificate("Customer Two", ecP256Key(), "Vartok Test Root", rsaKey(2048), 3);
  X509Ptr otherRoot = makeCertificate("Other Root", rsaKey(2048), "Other Root", rsaKey(2048), 4);
  // Self-issued (issuer name equals subject name) but signed by another key.
  X509Ptr selfIssued = makeCertificate("Self Issued", ecP256Key(), "Self Issued", rsaKey(2048), 5);
};

Certs& certs() {
  static Certs c;
  return c;
}

TEST(PickUserCertificate, PicksTheCertificateWhoseIssuerDiffersFromItsSubject) {
  Certs& c = certs();
  X509* root = c.chain.root.get();
  X509* user = c.chain.user.get();
  const Bytes userDer = certificateDer(user);
  const Bytes rootDer = certificateDer(root);
  const Bytes bad = {0x30, 0x03, 0x02, 0x01};
  const struct {
    const char* name;
    Bytes der;
    StatusCode code;
    Bytes picked;
  } cases[] = {
      {"signed: user, root", pkcs7Der(NID_pkcs7_signed, {user, root}), 0, userDer},
      {"signed: root, user", pkcs7Der(NID_pkcs7_signed, {root, user}), 0, userDer},
      {"signed and enveloped: root, user", pkcs7Der(NID_pkcs7_signedAndEnveloped, {root, user}), 0, userDer},
      {"two user certificates: the first", pkcs7Der(NID_pkcs7_signed, {root, user, c.second.get()}), 0, userDer},
      {"bare user certificate", userDer, 0, userDer},
      {"bare root certificate is taken as it is", rootDer, 0, rootDer},
      {"all self-issued", pkcs7Der(NID_pkcs7_signed, {root, c.otherRoot.get(), c.selfIssued.get()}), -10003, {}},
      {"no certificates", pkcs7Der(NID_pkcs7_signed, {}), -10003, {}},
      {"enveloped data", envelopedDer(root), -10003, {}},
      {"not DER", bad, -10003, {}},
      {"truncated PKCS#7", Bytes(userDer.begin(), userDer.end() - 10), -10003, {}},
      {"empty", {}, -10003, {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Bytes picked = {0xEE};
    EXPECT_EQ(PickUserCertificate(t.der.data(), t.der.size(), picked), t.code);
    EXPECT_EQ(picked, t.picked);
  }
}

TEST(GetCertFromPKCS7, TheUserCertificateAsBase64InLinesOf64) {
  Certs& c = certs();
  const Bytes p7 = pkcs7Der(NID_pkcs7_signed, {c.chain.root.get(), c.chain.user.get()});
  const std::string expected = base64Wrapped(certificateDer(c.chain.user.get()), 64, "\n");
  for (const std::string& text : {base64Line(p7), base64Wrapped(p7, 64, "\n"), base64Wrapped(p7, 64, "\r\n")}) {
    std::string out;
    EXPECT_EQ(GetCertFromPKCS7(text, out), 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.back(), '\n');
  }
}

TEST(GetCertFromPKCS7, RejectsWhatIsNotBareBase64OfAPkcs7OrCertificate) {
  Certs& c = certs();
  const Bytes p7 = pkcs7Der(NID_pkcs7_signed, {c.chain.root.get(), c.chain.user.get()});
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"PEM headers are not removed", pem("PKCS7", p7)},
      {"empty", ""},
      {"not base64", "this is not base64 at all!"},
      {"enveloped", base64Line(envelopedDer(c.chain.root.get()))},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    std::string out = "x";
    EXPECT_EQ(GetCertFromPKCS7(t.text, out), -10003);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace vt::test
