// A whole enrolment through the module file's exports: requests made on the
// key, certificates issued by a test CA and written back, listed, used to
// sign, looked up and removed.
#include <cstring>

#include "module_fixture.h"
#include "softkey_status.h"
#include "test_ca.h"

namespace softkey::test {
namespace {

class FlowTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(store.plug("SK1", "Flow CSP"), code::kOk);
    ASSERT_EQ(fn<VtInitCardFn>("InitCard")("SK1", "123456", "123456"), code::kOk);
  }

  int createPkcs10(const std::string& request, std::string& text) {
    std::vector<unsigned char> out(4096, 0);
    int size = 4096;
    const int c = fn<VtCreatePKCS10Fn>("CreatePKCS10")(request.data(), static_cast<int>(request.size()), "SK1",
                                                        out.data(), &size);
    if (c == code::kOk) {
      EXPECT_EQ(out[static_cast<std::size_t>(size)], 0);
      text.assign(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(size));
    }
    return c;
  }
  int writePkcs7(const std::string& text) {
    return fn<VtWritePKCS7Fn>("WritePKCS7")("SK1", text.data(), static_cast<int>(text.size()));
  }
  std::string certDns() {
    auto call = fn<VtGetAllCertDNFn>("getAllCertDN");
    int size = 0;
    EXPECT_EQ(call("SK1", nullptr, &size), code::kOk);
    std::vector<char> out(static_cast<std::size_t>(size), 0);
    EXPECT_EQ(call("SK1", out.data(), &size), code::kOk);
    return std::string(out.data(), static_cast<std::size_t>(size));
  }
  // Size query, then the call, as the control makes them.
  int signValue(const Bytes& info, const unsigned char random[4], Bytes& out) {
    auto call = fn<VtGetPubKeySignValueFn>("GetPubKeySignValue");
    int size = 0;
    int c = call(random, "SK1", info.data(), static_cast<int>(info.size()), nullptr, &size);
    if (c != code::kOk) return c;
    out.assign(static_cast<std::size_t>(size), 0);
    c = call(random, "SK1", info.data(), static_cast<int>(info.size()), out.data(), &size);
    if (c == code::kOk) {
      EXPECT_EQ(static_cast<std::size_t>(size), out.size());
    }
    return c;
  }
  static Bytes message(const unsigned char random[4], const Bytes& info) {
    Bytes m(random, random + 4);
    m.insert(m.end(), info.begin(), info.end());
    return m;
  }

  TestCa ca;
};

TEST_F(FlowTest, EnrolsSignsListsAndRemoves) {
  std::string rsaReq, ecReq, ecReq2;
  ASSERT_EQ(createPkcs10("C=CN;O=Example Bank;CN=Alice", rsaReq), code::kOk);
  ASSERT_EQ(createPkcs10("C=CN;O=Example Bank;CN=Bob EC;KEY=EC256;FORMAT=BASE64", ecReq), code::kOk);
  ASSERT_EQ(createPkcs10("CN=Carol EC;KEY=EC256", ecReq2), code::kOk);
  EXPECT_EQ(rsaReq.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  EXPECT_EQ(ecReq.find('-'), std::string::npos);
  X509ReqPtr rsa = readRequest(rsaReq), ec = readRequest(ecReq), ec2 = readRequest(ecReq2);
  ASSERT_TRUE(rsa && ec && ec2);
  EXPECT_EQ(EVP_PKEY_get_bits(X509_REQ_get0_pubkey(rsa.get())), 2048);
  EXPECT_TRUE(EVP_PKEY_is_a(X509_REQ_get0_pubkey(ec.get()), "EC"));
  EXPECT_EQ(certDns(), "");  // requests alone are temporary keys

  X509Ptr rsaCert = ca.issue(rsaReq, 2), ecCert = ca.issue(ecReq, 3), ec2Cert = ca.issue(ecReq2, 4);
  ASSERT_TRUE(rsaCert && ecCert && ec2Cert);
  ASSERT_EQ(writePkcs7(certificateText(rsaCert.get()) + "||" + certificateText(ecCert.get()) + "||" +
                       certificateText(ec2Cert.get())),
            code::kOk);
  EXPECT_EQ(certDns(), "CN=Alice,O=Example Bank,C=CN||CN=Bob EC,O=Example Bank,C=CN||CN=Carol EC");
  EXPECT_EQ(writePkcs7(certificateText(ecCert.get())), code::kCertAgain);
  EXPECT_EQ(writePkcs7(certificateText(ca.root())), code::kCertNoKey);  // no key pair of ours

  const unsigned char random[4] = {0x12, 0x34, 0x56, 0x78};
  {  // one EC key: a 66-byte record, 0x00 0x40, r | s
    const Bytes info = keyInfoFor({ecReq});
    Bytes out;
    ASSERT_EQ(signValue(info, random, out), code::kOk);
    ASSERT_EQ(out.size(), 66u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x40);
    EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(ec.get()), message(random, info), out.data(), 66));
  }
  {  // two EC keys: records at a stride of 68, joined by "||"
    const Bytes info = keyInfoFor({ecReq2, ecReq});
    Bytes out;
    ASSERT_EQ(signValue(info, random, out), code::kOk);
    ASSERT_EQ(out.size(), 134u);
    EXPECT_EQ(out[66], '|');
    EXPECT_EQ(out[67], '|');
    EXPECT_EQ(out[69], 0x40);
    EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(ec2.get()), message(random, info), out.data(), 66));
    EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(ec.get()), message(random, info), out.data() + 68, 66));
  }
  {  // RSA first, then EC: 2-byte lengths, never 0x40 as the second byte
    const Bytes info = keyInfoFor({rsaReq, ecReq});
    Bytes out;
    ASSERT_EQ(signValue(info, random, out), code::kOk);
    ASSERT_EQ(out.size(), 258u + 2 + 66);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(rsa.get()), message(random, info), out.data(), 258));
    EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(ec.get()), message(random, info), out.data() + 260, 66));
  }
  {  // EC first, then RSA: the control would cut the answer into 66-byte records
    Bytes out;
    EXPECT_EQ(signValue(keyInfoFor({ecReq, rsaReq}), random, out), code::kUnsupported);
  }
  {  // a key that is not on this key
    EvpPkeyPtr stranger(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Bytes info{0x00, 0x20};
    unsigned char point[65];
    size_t len = 0;
    EVP_PKEY_get_octet_string_param(stranger.get(), "pub", point, sizeof point, &len);
    info.insert(info.end(), point + 1, point + 33);
    info.insert(info.end(), {0x00, 0x20});
    info.insert(info.end(), point + 33, point + 65);
    Bytes out;
    EXPECT_EQ(signValue(info, random, out), code::kNotFound);
  }

  char sn[260] = {};
  int size = 259;
  ASSERT_EQ(fn<VtLookupByDnFn>("GetDeviceSN")("CN=Bob EC,O=Example Bank,C=CN", sn, &size), code::kOk);
  EXPECT_STREQ(sn, "SK1");
  size = 259;
  ASSERT_EQ(fn<VtLookupByDnFn>("GetCSPName")("CN=Bob EC,O=Example Bank,C=CN", sn, &size), code::kOk);
  EXPECT_STREQ(sn, "Flow CSP");

  // A temporary key goes by the DN it was requested for; then a certificate with its key pair.
  std::string temp;
  ASSERT_EQ(createPkcs10("CN=Temp;KEY=EC256", temp), code::kOk);
  auto del = fn<VtDeleteTempKeyOrCertFn>("deleteTempKeyOrCert");
  int removed = 0;
  ASSERT_EQ(del("CN=Temp", 7, "SK1", &removed), code::kOk);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(del("CN=Temp", 7, "SK1", &removed), code::kNotFound);
  const std::string bob = "CN=Bob EC,O=Example Bank,C=CN";
  ASSERT_EQ(del(bob.c_str(), static_cast<int>(bob.size()), "SK1", &removed), code::kOk);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(certDns(), "CN=Alice,O=Example Bank,C=CN||CN=Carol EC");
  Bytes out;
  EXPECT_EQ(signValue(keyInfoFor({ecReq}), random, out), code::kNotFound);
}

TEST_F(FlowTest, SigningWithoutACachedPinTakesThePinSetting) {
  std::string req;
  ASSERT_EQ(createPkcs10("CN=Alice;KEY=EC256", req), code::kOk);
  const Bytes info = keyInfoFor({req});
  const unsigned char random[4] = {0, 0, 0, 1};
  ASSERT_EQ(fn<VtClearPinCacheFn>("clearPinCache")("SK1"), code::kOk);

  auto call = fn<VtGetPubKeySignValueFn>("GetPubKeySignValue");
  int size = 0;
  EXPECT_EQ(call(random, "SK1", info.data(), static_cast<int>(info.size()), nullptr, &size), code::kOk);
  EXPECT_EQ(size, 66);  // the size query needs no PIN
  Bytes out(66);
  EXPECT_EQ(call(random, "SK1", info.data(), static_cast<int>(info.size()), out.data(), &size), code::kPinWrong);

  setEnv("VARTOK_SOFTKEY_PIN", "000000");
  EXPECT_EQ(call(random, "SK1", info.data(), static_cast<int>(info.size()), out.data(), &size), code::kPinWrong);
  setEnv("VARTOK_SOFTKEY_PIN", "123456");
  size = 66;
  ASSERT_EQ(call(random, "SK1", info.data(), static_cast<int>(info.size()), out.data(), &size), code::kOk);
  EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(readRequest(req).get()), message(random, info), out.data(), 66));
  size = 65;
  EXPECT_EQ(call(random, "SK1", info.data(), static_cast<int>(info.size()), out.data(), &size),
            code::kBufferTooSmall);
  EXPECT_EQ(size, 66);
}

TEST_F(FlowTest, ThePinCacheOutlivesTheCallersUnloadingOfTheModule) {
  module.reset();  // the control frees the module after every call
  load();
  std::string req;
  EXPECT_EQ(createPkcs10("CN=Alice;KEY=EC256", req), code::kOk);
  ASSERT_EQ(fn<VtClearAllPinCacheFn>("clearAllPinCache")(), code::kOk);
  module.reset();
  load();
  EXPECT_EQ(createPkcs10("CN=Alice;KEY=EC256", req), code::kPinWrong);
}

TEST_F(FlowTest, ARequestThatDoesNotFitTheBufferLeavesNoKeyPair) {
  std::vector<unsigned char> out(100, 0);
  int size = 100;
  const std::string request = "CN=Alice;KEY=RSA2048";
  ASSERT_EQ(fn<VtCreatePKCS10Fn>("CreatePKCS10")(request.data(), static_cast<int>(request.size()), "SK1",
                                                 out.data(), &size),
            code::kBufferTooSmall);
  EXPECT_GT(size, 100);
  std::vector<KeyObject> objects;
  ASSERT_EQ(store.readObjects("SK1", objects), code::kOk);
  EXPECT_TRUE(objects.empty());
}

TEST_F(FlowTest, LargerKeysAsTheRequestAsks) {
  std::string req;
  ASSERT_EQ(createPkcs10("CN=Big;KEY=RSA3072", req), code::kOk);
  EXPECT_EQ(EVP_PKEY_get_bits(X509_REQ_get0_pubkey(readRequest(req).get())), 3072);
  ASSERT_EQ(createPkcs10("CN=Bigger;KEY=RSA4096;FORMAT=BASE64", req), code::kOk);
  X509ReqPtr big = readRequest(req);
  EXPECT_EQ(EVP_PKEY_get_bits(X509_REQ_get0_pubkey(big.get())), 4096);
  const Bytes info = keyInfoFor({req});
  const unsigned char random[4] = {9, 8, 7, 6};
  Bytes out;
  ASSERT_EQ(signValue(info, random, out), code::kOk);
  ASSERT_EQ(out.size(), 514u);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_TRUE(verifyRecord(X509_REQ_get0_pubkey(big.get()), message(random, info), out.data(), out.size()));
}

}  // namespace
}  // namespace softkey::test
