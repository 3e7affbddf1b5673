// SelfDefPubKeyInfo: the public keys of up to three requests in the
// control's own layout.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto_fixtures.h"
#include "enrol/pub_key_info.h"
#include "enrol/request_text.h"
#include "platform/abi.h"
#include "platform/module_loader.h"
#include "support/fake_modules.h"

namespace vt::test {
namespace {

Bytes ecItem(EVP_PKEY* key) {
  const Bytes point = ecPoint(key);
  Bytes item = {0x00, 0x20};
  item.insert(item.end(), point.begin() + 1, point.begin() + 33);
  item.insert(item.end(), {0x00, 0x20});
  item.insert(item.end(), point.begin() + 33, point.end());
  return item;
}

Bytes rsaItem(EVP_PKEY* key) {
  const Bytes n = rsaModulus(key);
  Bytes item = {static_cast<uint8_t>(n.size() >> 8), static_cast<uint8_t>(n.size())};
  item.insert(item.end(), n.begin(), n.end());
  item.insert(item.end(), {0x00, 0x03, 0x01, 0x00, 0x01});
  return item;
}

Bytes join(std::initializer_list<Bytes> items) {
  Bytes out;
  for (const Bytes& i : items) {
    if (!out.empty()) out.insert(out.end(), {'|', '|'});
    out.insert(out.end(), i.begin(), i.end());
  }
  return out;
}

std::string bare(EVP_PKEY* key) { return base64Wrapped(requestDer(key), 64, "\r\n"); }
std::string pemOf(EVP_PKEY* key) { return pem("CERTIFICATE REQUEST", requestDer(key)); }

TEST(GetSelfDefPubKeyInfo, LayoutsOfOneToThreeRequests) {
  EVP_PKEY* rsa = rsaKey(2048);
  EVP_PKEY* ec = ecP256Key();
  EVP_PKEY* rsa3 = rsaKeyWithExponent(2048, 3);
  EVP_PKEY* rsa512 = rsaKey(512);
  const Bytes rsa512Modulus = rsaModulus(rsa512);
  Bytes rsa512AsEc = {0x00, 0x20};
  rsa512AsEc.insert(rsa512AsEc.end(), rsa512Modulus.begin(), rsa512Modulus.begin() + 32);
  rsa512AsEc.insert(rsa512AsEc.end(), {0x00, 0x20});
  rsa512AsEc.insert(rsa512AsEc.end(), rsa512Modulus.begin() + 32, rsa512Modulus.end());
  const struct {
    const char* name;
    std::string text;
    std::size_t length;
    Bytes info;
  } cases[] = {
      {"EC P-256", pemOf(ec), 68, ecItem(ec)},
      {"RSA-2048", bare(rsa), 263, rsaItem(rsa)},
      {"RSA-2048 with exponent 3 still says 65537", pemOf(rsa3), 263, rsaItem(rsa3)},
      {"RSA-2048 || EC", pemOf(rsa) + "||" + bare(ec), 333, join({rsaItem(rsa), ecItem(ec)})},
      {"three RSA-2048", bare(rsa) + "||" + pemOf(rsa) + "||" + base64Line(requestDer(rsa)), 793,
       join({rsaItem(rsa), rsaItem(rsa), rsaItem(rsa)})},
      // The fourth stays inside the third, where the control's own decoder
      // stops at its "||".
      {"four RSA-2048: the fourth is not read", bare(rsa) + "||" + bare(rsa) + "||" + bare(rsa) + "||" + bare(rsa),
       793, join({rsaItem(rsa), rsaItem(rsa), rsaItem(rsa)})},
      {"one RSA-4096", bare(rsaKey(4096)), 519, rsaItem(rsaKey(4096))},
      {"a 512-bit RSA modulus is laid out as X and Y", bare(rsa512), 68, rsa512AsEc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModuleLoader loader;
    Bytes info;
    ASSERT_TRUE(GetSelfDefPubKeyInfo(loader, widen(c.text), info));
    EXPECT_EQ(info.size(), c.length);
    EXPECT_EQ(hex(info), hex(c.info));
  }
}

TEST(GetSelfDefPubKeyInfo, SeparatorsOfRsaThenEcAt263And264) {
  FakeModuleLoader loader;
  Bytes info;
  ASSERT_TRUE(GetSelfDefPubKeyInfo(loader, widen(bare(rsaKey(2048)) + "||" + bare(ecP256Key())), info));
  ASSERT_EQ(info.size(), 333u);
  EXPECT_EQ(info[263], 0x7C);
  EXPECT_EQ(info[264], 0x7C);
  EXPECT_EQ(info[0], 0x01);
  EXPECT_EQ(info[1], 0x00);
  EXPECT_EQ(info[265], 0x00);
  EXPECT_EQ(info[266], 0x20);
}

// Every mix of bare base64 and PEM, in pairs and triples, each position a
// key of its own, through the system's decoder where there is one (under
// Wine, Crypt32's) and the control's own otherwise: a decoder that read a
// piece past its end would find the next piece's PEM header and return its
// key instead.
TEST(GetSelfDefPubKeyInfo, EveryMixOfBareAndPemPiecesWithTheSystemDecoder) {
  EVP_PKEY* keys[] = {rsaKey(2048), ecP256Key(), rsaKey(1024)};
  const Bytes items[] = {rsaItem(keys[0]), ecItem(keys[1]), rsaItem(keys[2])};
  for (int count = 2; count <= 3; ++count) {
    for (int mix = 0; mix < (1 << count); ++mix) {
      std::string text, name;
      Bytes expected;
      for (int i = 0; i < count; ++i) {
        const bool isPem = (mix >> i) & 1;
        if (i > 0) {
          text += "||";
          name += " || ";
          expected.insert(expected.end(), {'|', '|'});
        }
        text += isPem ? pemOf(keys[i]) : bare(keys[i]);
        name += isPem ? "PEM" : "bare";
        expected.insert(expected.end(), items[i].begin(), items[i].end());
      }
      SCOPED_TRACE(name);
      Bytes info;
      ASSERT_TRUE(GetSelfDefPubKeyInfo(systemModuleLoader(), widen(text), info));
      EXPECT_EQ(hex(info), hex(expected));
    }
  }
}

// A decoder that reads up to a NUL whatever length it is given (as Wine's
// does for a PEM header) still sees one piece at a time.
struct NulReadingCrypt32 {
  static inline std::vector<std::u16string> seen;
  static int VT_STDCALL decode(const char16_t* text, uint32_t length, uint32_t, uint8_t* out, uint32_t* size,
                               uint32_t*, uint32_t*) {
    seen.emplace_back(text);  // to the NUL, past `length` if there is more
    if (seen.back().size() != length) return 0;
    std::vector<uint8_t> der(length);
    uint32_t n = length;
    FakeModuleLoader plain;  // no Crypt32: the control's own decoder
    if (!DecodeRequestText(plain, std::u16string_view(text, length), der.data(), n)) return 0;
    if (out && *size < n) return 0;
    if (out) std::memcpy(out, der.data(), n);
    *size = n;
    return 1;
  }
};

TEST(GetSelfDefPubKeyInfo, TheSystemDecoderGetsEachPieceAsItsOwnTerminatedText) {
  FakeModuleLoader loader;
  loader.add(u"Crypt32.dll").set("CryptStringToBinaryW", &NulReadingCrypt32::decode);
  NulReadingCrypt32::seen.clear();
  const std::string pieces[] = {bare(rsaKey(2048)), pemOf(ecP256Key()), bare(rsaKey(1024))};
  Bytes info;
  ASSERT_TRUE(GetSelfDefPubKeyInfo(loader, widen(pieces[0] + "||" + pieces[1] + "||" + pieces[2]), info));
  EXPECT_EQ(hex(info), hex(join({rsaItem(rsaKey(2048)), ecItem(ecP256Key()), rsaItem(rsaKey(1024))})));
  ASSERT_FALSE(NulReadingCrypt32::seen.empty());
  for (const std::u16string& text : NulReadingCrypt32::seen)
    EXPECT_TRUE(text == widen(pieces[0]) || text == widen(pieces[1]) || text == widen(pieces[2]))
        << "a piece handed on with more behind it: " << text.size() << " characters";
}

TEST(GetSelfDefPubKeyInfo, FailsForUnreadableEmptyOrOversizedRequests) {
  const std::string rsa = bare(rsaKey(2048));
  const std::string big = bare(rsaKey(4096));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"two RSA-4096 exceed 1,000 bytes", big + "||" + big},
      {"RSA-4096 and two RSA-2048 exceed 1,000 bytes", big + "||" + rsa + "||" + rsa},
      {"empty text", ""},
      {"leading ||", "||" + rsa},
      {"trailing ||", rsa + "||"},
      {"empty third request", rsa + "||" + rsa + "||"},
      {"not base64", "not a request"},
      {"base64 of something else", base64Line(certificateDer(makeChain().root.get()))},
      {"truncated request", rsa.substr(0, rsa.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModuleLoader loader;
    Bytes info = {1};
    EXPECT_FALSE(GetSelfDefPubKeyInfo(loader, widen(c.text), info));
    EXPECT_TRUE(info.empty());
  }
}

TEST(BuildPubKeyItem, NothingIsWrittenPastTheSpaceLeft) {
  FakeModuleLoader loader;
  const std::u16string ec = widen(bare(ecP256Key()));
  Bytes out = {9};
  EXPECT_FALSE(BuildPubKeyItem(loader, ec, out, 67));
  EXPECT_EQ(out, Bytes{9});
  EXPECT_TRUE(BuildPubKeyItem(loader, ec, out, 68));
  EXPECT_EQ(out.size(), 69u);
}

TEST(ReadRequestPubKey, TheKeyAndItsExponent) {
  FakeModuleLoader loader;
  Bytes key;
  uint32_t exponent = 1;
  ASSERT_TRUE(ReadRequestPubKey(loader, widen(bare(ecP256Key())), key, exponent));
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(exponent, 0u);
  ASSERT_TRUE(ReadRequestPubKey(loader, widen(bare(rsaKeyWithExponent(2048, 3))), key, exponent));
  EXPECT_EQ(key, rsaModulus(rsaKeyWithExponent(2048, 3)));
  EXPECT_EQ(exponent, 65537u);
}

}  // namespace
}  // namespace vt::test
