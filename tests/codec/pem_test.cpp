// The control's own request text handling: PEM stripping and its decoder.
#include <gtest/gtest.h>

#include "enrol/crypto_fixtures.h"
#include "codec/base64.h"
#include "codec/pem.h"

namespace vt::test {
namespace {

TEST(StripRequestPem, KeepsWhatLiesBetweenHeaderAndFooter) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"header and footer",
       "junk-----BEGIN CERTIFICATE REQUEST-----\nAQID\n-----END CERTIFICATE REQUEST-----\ntrailer", "\nAQID\n"},
      {"no line breaks", "-----BEGIN CERTIFICATE REQUEST-----AQID-----END CERTIFICATE REQUEST-----", "AQID"},
      {"bare text", "AQID", "AQID"},
      {"footer before header",
       "-----END CERTIFICATE REQUEST-----AQID-----BEGIN CERTIFICATE REQUEST-----",
       "-----END CERTIFICATE REQUEST-----AQID-----BEGIN CERTIFICATE REQUEST-----"},
      {"header only", "-----BEGIN CERTIFICATE REQUEST-----AQID", "-----BEGIN CERTIFICATE REQUEST-----AQID"},
      {"another label", "-----BEGIN NEW CERTIFICATE REQUEST-----\nAQID\n-----END NEW CERTIFICATE REQUEST-----",
       "-----BEGIN NEW CERTIFICATE REQUEST-----\nAQID\n-----END NEW CERTIFICATE REQUEST-----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.in;
    StripRequestPem(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(DecodeBase64Simple, DecodesGroupsUntilTheEndOrAnInvalidCharacter) {
  const struct {
    const char* name;
    std::string in;
    Bytes out;
  } cases[] = {
      {"groups across CR LF", "AQID\r\nAQ==", {1, 2, 3, 1}},
      {"invalid third character", "AQ*D", {}},
      {"two bytes", "AQI=", {1, 2}},
      {"padding does not end the walk", "AQ==AQID", {1, 1, 2, 3}},
      {"stops at an invalid group", "AQIDA*ID", {1, 2, 3}},
      {"a group running past the end stops", "AQIDAQ", {1, 2, 3}},
      {"line break inside a group stops", "AQ\nID", {}},
      {"characters above 0x7F are invalid", "AQID\xC3\xA9xx", {1, 2, 3}},
      {"empty", "", {}},
      {"only line breaks", "\r\n\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(c.in.size() * 3 / 4 + 1, 0xEE);
    const std::size_t n = DecodeBase64Simple(c.in, out);
    out.resize(n);
    EXPECT_EQ(out, c.out);
  }
}

TEST(DecodeBase64Simple, DecodesARequestInLinesOf64AndNeverWritesPastItsOutput) {
  const Bytes der = requestDer(rsaKey(2048));
  const std::string text = base64Wrapped(der, 64, "\r\n");
  Bytes out(text.size() * 3 / 4);
  out.resize(DecodeBase64Simple(text, out));
  EXPECT_EQ(out, der);
  Bytes small(5, 0);
  EXPECT_EQ(DecodeBase64Simple(text, small), 5u);
}

TEST(DecodePemOrBase64, TheBase64OfALabelledBlockOrOfTheWholeText) {
  const Bytes der = certificateDer(makeChain().user.get());
  const struct {
    const char* name;
    std::string text;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"PEM", pem("CERTIFICATE", der), der},
      {"PEM with text around it", "Subject: x\r\n" + pem("CERTIFICATE", der) + "trailer\n", der},
      {"bare base64 in lines", base64Wrapped(der, 64, "\r\n"), der},
      {"bare base64 on one line", base64Line(der), der},
      {"BEGIN without END", "-----BEGIN CERTIFICATE-----\n" + base64Line(der) + "\n", std::nullopt},
      {"another label", pem("CERTIFICATE REQUEST", der), std::nullopt},
      {"nothing between the lines", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodePemOrBase64(c.text, "CERTIFICATE"), c.bytes) << c.name;
}

}  // namespace
}  // namespace vt::test
