#include "cli_members.h"

#include <cstdlib>

#include "platform/bstr.h"

namespace vt::cli {
namespace {

// An [in] BSTR for the length of one call, made from the argument's secret
// and wiped before it is freed.
class InArg {
 public:
  explicit InArg(const SecretWide& s) : b_(allocSecretBstr(s)) {}
  ~InArg() { freeSecretBstr(b_); }
  InArg(const InArg&) = delete;
  InArg& operator=(const InArg&) = delete;
  operator BstrIn() const { return b_; }

 private:
  Bstr b_;
};

std::optional<std::u16string> take(Bstr b) {
  if (!b) return std::nullopt;
  std::u16string s(b, bstrLength(b));
  freeBstr(b);
  return s;
}

uint32_t number(const SecretWide& s) {
  const std::u16string_view units = s.view();
  std::string narrow(units.begin(), units.end());
  return static_cast<uint32_t>(std::strtoul(narrow.c_str(), nullptr, 0));
}

using A = const std::vector<SecretWide>&;

template <class F>
Outcome textResult(F f) {
  Bstr out = nullptr;
  Outcome o;
  o.hr = f(&out);
  o.text = take(out);
  return o;
}
template <class T, class F>
Outcome numberResult(F f) {
  T out{};
  Outcome o;
  o.hr = f(&out);
  o.number = out;
  return o;
}

const std::vector<Member> kMembers = {
    {"GetIDValue", {"bstrType", "bstrShellNum"}, "ID value (hex)",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.GetIDValue(InArg(a[0]), InArg(a[1]), o); }); }},
    {"GetPubKeySignValue", {"bstrType", "nRandom", "bstrCertRequest", "bstrShellNum"}, "signature value (hex)",
     [](Control& c, A a) {
       return textResult(
           [&](Bstr* o) { return c.GetPubKeySignValue(InArg(a[0]), number(a[1]), InArg(a[2]), InArg(a[3]), o); });
     }},
    {"errorNo", {}, "the last status code",
     [](Control& c, A) { return numberResult<int32_t>([&](int32_t* o) { return c.get_errorNo(o); }); }},
    {"Version", {}, "the control's version",
     [](Control& c, A) { return textResult([&](Bstr* o) { return c.get_Version(o); }); }},
    {"checkDriverEdition", {"bstrType"}, "driver edition",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.checkDriverEdition(InArg(a[0]), o); }); }},
    {"checkDriver", {"bstrType"}, "1 or 0",
     [](Control& c, A a) { return numberResult<int32_t>([&](int32_t* o) { return c.checkDriver(InArg(a[0]), o); }); }},
    {"checkCSP", {"bstrType"}, "1 or 0",
     [](Control& c, A a) { return numberResult<int32_t>([&](int32_t* o) { return c.checkCSP(InArg(a[0]), o); }); }},
    {"checkDevice", {"bstrType"}, "1 or 0",
     [](Control& c, A a) { return numberResult<int32_t>([&](int32_t* o) { return c.checkDevice(InArg(a[0]), o); }); }},
    {"getMediaID", {"bstrType"}, "media IDs joined by |",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.getMediaID(InArg(a[0]), o); }); }},
    {"getAllMediaID", {}, "media IDs of all key types joined by |",
     [](Control& c, A) { return textResult([&](Bstr* o) { return c.getAllMediaID(o); }); }},
    {"getMediaIDCounts", {"bstrType"}, "key count",
     [](Control& c, A a) {
       return numberResult<int32_t>([&](int32_t* o) { return c.getMediaIDCounts(InArg(a[0]), o); });
     }},
    {"getAllMediaIDCounts", {}, "key count of all key types",
     [](Control& c, A) { return numberResult<int32_t>([&](int32_t* o) { return c.getAllMediaIDCounts(o); }); }},
    {"CSPName", {"bstrType"}, "CSP name",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.CSPName(InArg(a[0]), o); }); }},
    {"initCardWithMediaID", {"bstrPin", "bstrShellNum", "bstrType"}, "nothing (see errorNo)",
     [](Control& c, A a) {
       Outcome o;
       o.hr = c.initCardWithMediaID(InArg(a[0]), InArg(a[1]), InArg(a[2]));
       return o;
     }},
    {"initCard", {"bstrPin", "bstrType"}, "nothing (see errorNo)",
     [](Control& c, A a) {
       Outcome o;
       o.hr = c.initCard(InArg(a[0]), InArg(a[1]));
       return o;
     }},
    {"getDeviceID", {"bstrType", "bstrDn"}, "media ID",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.getDeviceID(InArg(a[0]), InArg(a[1]), o); }); }},
    {"getCSPName", {"bstrType", "bstrDn"}, "CSP name",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.getCSPName(InArg(a[0]), InArg(a[1]), o); }); }},
    {"EmptySSL", {"bstrTEVURL"}, "result",
     [](Control& c, A a) { return numberResult<uint32_t>([&](uint32_t* o) { return c.EmptySSL(InArg(a[0]), o); }); }},
    {"CreatePKCS10", {"szReq", "szKeyType", "szKeySN"}, "PKCS#10 request text",
     [](Control& c, A a) {
       return textResult([&](Bstr* o) { return c.CreatePKCS10(InArg(a[0]), InArg(a[1]), InArg(a[2]), o); });
     }},
    {"WritePKCS7", {"szPkcs7", "szKeyType", "szKeySN"}, "nothing (see errorNo)",
     [](Control& c, A a) {
       Outcome o;
       int32_t unused = 0;
       o.hr = c.WritePKCS7(InArg(a[0]), InArg(a[1]), InArg(a[2]), &unused);
       return o;
     }},
    {"getAllCertDN", {"szKeyType", "szKeySN"}, "certificate DNs",
     [](Control& c, A a) { return textResult([&](Bstr* o) { return c.getAllCertDN(InArg(a[0]), InArg(a[1]), o); }); }},
    {"deleteTempKeyOrCert", {"szDN", "szKeyType", "szKeySN"}, "the module's result",
     [](Control& c, A a) {
       return numberResult<int32_t>(
           [&](int32_t* o) { return c.deleteTempKeyOrCert(InArg(a[0]), InArg(a[1]), InArg(a[2]), o); });
     }},
    {"getDevicePID", {}, "nothing",
     [](Control& c, A) { return textResult([&](Bstr* o) { return c.getDevicePID(o); }); }},
    {"clearAllPinCache", {}, "status",
     [](Control& c, A) { return numberResult<int32_t>([&](int32_t* o) { return c.clearAllPinCache(o); }); }},
    {"clearPinCache", {"szKeyType", "szKeySN"}, "status",
     [](Control& c, A a) {
       return numberResult<int32_t>([&](int32_t* o) { return c.clearPinCache(InArg(a[0]), InArg(a[1]), o); });
     }},
};

}  // namespace

const std::vector<Member>& members() { return kMembers; }

const Member* findMember(const std::string& name) {
  for (const Member& m : kMembers)
    if (name == m.name) return &m;
  return nullptr;
}

}  // namespace vt::cli
