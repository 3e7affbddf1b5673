#include "bench_texts.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "crypto_fixtures.h"

namespace vt::bench {
namespace {

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool loadFixture(const char* name, std::u16string& text) {
  const char* dir = std::getenv("VT_BENCH_FIXTURES");
  if (!dir) return false;
  std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
  if (!in) return false;
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text = widen(s);
  return !s.empty();
}

void saveFixture(const char* name, const std::u16string& text) {
  const char* dir = std::getenv("VT_BENCH_FIXTURES");
  if (!dir) return;
  std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
  for (char16_t c : text) out.put(static_cast<char>(c));
}

const char* const kFixtureNames[] = {"rsa0", "rsa1", "rsa2", "ec", "chain3", "size0", "size1", "size2", "size3"};

}  // namespace

const Texts& texts() {
  static const Texts t = [] {
    Texts t;
    t.chainBySize.resize(4);
    std::u16string* slots[] = {&t.rsaRequests[0], &t.rsaRequests[1], &t.rsaRequests[2], &t.ecRequest, &t.chain3,
                               &t.chainBySize[0], &t.chainBySize[1], &t.chainBySize[2], &t.chainBySize[3]};
    bool loaded = true;
    for (int i = 0; i < 9; ++i) loaded = loadFixture(kFixtureNames[i], *slots[i]) && loaded;
    if (loaded) {
      for (const auto& c : t.chainBySize) t.chainBytes.push_back(static_cast<int>(c.size()));
      return t;
    }
    t.chainBySize.clear();
    for (int i = 0; i < 3; ++i) t.rsaRequests[i] = widen(test::base64Wrapped(test::requestDer(test::rsaKey(2048)), 64, "\r\n"));
    t.ecRequest = widen(test::pem("CERTIFICATE REQUEST", test::requestDer(test::ecP256Key())));
    EVP_PKEY* k = test::rsaKey(2048);
    X509Ptr root = test::makeCertificate("CN=Bench Root", k, "CN=Bench Root", k, 1);
    X509Ptr mid = test::makeCertificate("CN=Bench CA", k, "CN=Bench Root", k, 2);
    X509Ptr user = test::makeCertificate("CN=Bench User", k, "CN=Bench CA", k, 3);
    t.chain3 = widen(test::base64Line(test::pkcs7Der(NID_pkcs7_signed, {root.get(), mid.get(), user.get()})));
    for (std::size_t comment : {0u, 4096u, 16384u, 60000u}) {
      X509Ptr big = test::makeLargeUserCertificate(comment);
      const test::Bytes p7 = test::pkcs7Der(NID_pkcs7_signed, {root.get(), big.get()});
      t.chainBySize.push_back(widen(test::base64Wrapped(p7, 64, "\r\n")));
      t.chainBytes.push_back(static_cast<int>(t.chainBySize.back().size()));
    }
    std::u16string* made[] = {&t.rsaRequests[0], &t.rsaRequests[1], &t.rsaRequests[2], &t.ecRequest, &t.chain3,
                              &t.chainBySize[0], &t.chainBySize[1], &t.chainBySize[2], &t.chainBySize[3]};
    for (int i = 0; i < 9; ++i) saveFixture(kFixtureNames[i], *made[i]);
    return t;
  }();
  return t;
}

std::u16string joined(int rsa, bool ec) {
  std::u16string s;
  for (int i = 0; i < rsa; ++i) s += (s.empty() ? u"" : u"||") + texts().rsaRequests[i];
  if (ec) s += (s.empty() ? u"" : u"||") + texts().ecRequest;
  return s;
}

}  // namespace vt::bench
