// DER through an object's i2d function, into a vector or a secret.
#include <gtest/gtest.h>

#include "codec/der.h"
#include "enrol/crypto_fixtures.h"
#include "platform/secret.h"

namespace vt::test {
namespace {

TEST(Der, EncodesTheObjectWholeIntoAVectorOrASecret) {
  const Chain chain = makeChain();
  const Bytes der = derOf(i2d_X509, chain.user.get());
  ASSERT_FALSE(der.empty());
  const unsigned char* p = der.data();
  X509Ptr back(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_TRUE(back);
  EXPECT_EQ(p, der.data() + der.size()) << "exactly one certificate";
  EXPECT_EQ(X509_cmp(back.get(), chain.user.get()), 0);

  SecretBytes key;
  ASSERT_TRUE(derInto(i2d_PrivateKey, ecP256Key(), key));
  const unsigned char* k = key.data();
  EvpPkeyPtr parsed(d2i_AutoPrivateKey(nullptr, &k, static_cast<long>(key.size())));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(EVP_PKEY_eq(parsed.get(), ecP256Key()), 1);
}

TEST(Der, NoObjectGivesNothing) {
  EXPECT_TRUE(derOf(i2d_X509, static_cast<const X509*>(nullptr)).empty());
  SecretBytes out(8);
  EXPECT_FALSE(derInto(i2d_X509, static_cast<const X509*>(nullptr), out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vt::test
