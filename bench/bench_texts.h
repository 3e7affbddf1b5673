// The texts the members are benchmarked with, made once with OpenSSL:
// RSA-2048 and EC requests, a three-certificate chain as PKCS#7 and chains
// growing in size.  Shared by the native benchmarks and the COM client.
#pragma once
#include <string>
#include <vector>

namespace vt::bench {

struct Texts {
  std::u16string rsaRequests[3];
  std::u16string ecRequest;
  std::u16string chain3;  // root, intermediate, user
  std::vector<std::u16string> chainBySize;  // user certificates growing
  std::vector<int> chainBytes;
};

// Kept in VT_BENCH_FIXTURES when it names a folder, so that later runs
// (callgrind's, valgrind's) do not make RSA keys again.
const Texts& texts();

// `rsa` RSA-2048 requests and, when `ec`, the EC one, joined with "||".
std::u16string joined(int rsa, bool ec);

inline constexpr const char16_t* kType = u"00";
inline constexpr const char16_t* kSerial = u"BENCH-0001";
inline constexpr const char16_t* kRequest = u"FORMAT=BASE64;KEY=RSA2048;DN=CN=Bench User,O=Vartok";

}  // namespace vt::bench
