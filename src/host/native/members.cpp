#include "host/native/members.h"

#include <openssl/crypto.h>

#include "host/native/utf.h"

namespace vt::native {

Args::~Args() {
  for (Bstr b : texts_) {
    if (!b) continue;
    OPENSSL_cleanse(b, bstrLength(b) * sizeof(char16_t));
    freeBstr(b);
  }
}

void Args::addText(Bstr b) {
  texts_.reserve(texts_.size() + 1);
  numbers_.reserve(numbers_.size() + 1);
  texts_.push_back(b);
  numbers_.push_back(0);
}

void Args::addNumber(uint32_t n) {
  texts_.reserve(texts_.size() + 1);
  numbers_.reserve(numbers_.size() + 1);
  texts_.push_back(nullptr);
  numbers_.push_back(n);
}

namespace {

using A = const Args&;
constexpr ParamKind T = ParamKind::Text;
constexpr ParamKind U = ParamKind::UInt;

// A BSTR result as a script reads it: a member that leaves it unset (a
// positive status) gives the empty string, as in JScript.
template <class F>
Outcome text(F f) {
  BstrOwner out;
  Outcome o;
  o.hr = f(out.out());
  o.value = utf16ToUtf8(out.str());
  return o;
}
// A long or unsigned long result: what the member left in it, 0 when unset.
template <class N, class F>
Outcome number(F f) {
  N out{};
  Outcome o;
  o.hr = f(&out);
  o.value = out;
  return o;
}
template <class F>
Outcome none(F f) {
  Outcome o;
  o.hr = f();
  return o;
}

const std::vector<Member> kMembers = {
    {"GetIDValue", 1, {{"bstrType", T}, {"bstrShellNum", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.GetIDValue(a.text(0), a.text(1), o); }); }},
    {"GetPubKeySignValue", 2, {{"bstrType", T}, {"nRandom", U}, {"bstrCertRequest", T}, {"bstrShellNum", T}},
     ResultKind::Text,
     [](Control& c, A a) {
       return text([&](Bstr* o) { return c.GetPubKeySignValue(a.text(0), a.number(1), a.text(2), a.text(3), o); });
     }},
    {"errorNo", 3, {}, ResultKind::Long,
     [](Control& c, A) { return number<int32_t>([&](int32_t* o) { return c.get_errorNo(o); }); }},
    {"Version", 4, {}, ResultKind::Text,
     [](Control& c, A) { return text([&](Bstr* o) { return c.get_Version(o); }); }},
    {"checkDriverEdition", 5, {{"bstrType", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.checkDriverEdition(a.text(0), o); }); }},
    {"checkDriver", 6, {{"bstrType", T}}, ResultKind::Long,
     [](Control& c, A a) { return number<int32_t>([&](int32_t* o) { return c.checkDriver(a.text(0), o); }); }},
    {"checkCSP", 7, {{"bstrType", T}}, ResultKind::Long,
     [](Control& c, A a) { return number<int32_t>([&](int32_t* o) { return c.checkCSP(a.text(0), o); }); }},
    {"checkDevice", 8, {{"bstrType", T}}, ResultKind::Long,
     [](Control& c, A a) { return number<int32_t>([&](int32_t* o) { return c.checkDevice(a.text(0), o); }); }},
    {"getMediaID", 9, {{"bstrType", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.getMediaID(a.text(0), o); }); }},
    {"getAllMediaID", 10, {}, ResultKind::Text,
     [](Control& c, A) { return text([&](Bstr* o) { return c.getAllMediaID(o); }); }},
    {"getMediaIDCounts", 11, {{"bstrType", T}}, ResultKind::Long,
     [](Control& c, A a) { return number<int32_t>([&](int32_t* o) { return c.getMediaIDCounts(a.text(0), o); }); }},
    {"getAllMediaIDCounts", 12, {}, ResultKind::Long,
     [](Control& c, A) { return number<int32_t>([&](int32_t* o) { return c.getAllMediaIDCounts(o); }); }},
    {"CSPName", 13, {{"bstrType", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.CSPName(a.text(0), o); }); }},
    {"initCardWithMediaID", 14, {{"bstrPin", T}, {"bstrShellNum", T}, {"bstrType", T}}, ResultKind::None,
     [](Control& c, A a) { return none([&] { return c.initCardWithMediaID(a.text(0), a.text(1), a.text(2)); }); }},
    {"initCard", 15, {{"bstrPin", T}, {"bstrType", T}}, ResultKind::None,
     [](Control& c, A a) { return none([&] { return c.initCard(a.text(0), a.text(1)); }); }},
    {"getDeviceID", 16, {{"bstrType", T}, {"bstrDn", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.getDeviceID(a.text(0), a.text(1), o); }); }},
    {"getCSPName", 17, {{"bstrType", T}, {"bstrDn", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.getCSPName(a.text(0), a.text(1), o); }); }},
    {"EmptySSL", 18, {{"bstrTEVURL", T}}, ResultKind::ULong,
     [](Control& c, A a) { return number<uint32_t>([&](uint32_t* o) { return c.EmptySSL(a.text(0), o); }); }},
    {"CreatePKCS10", 19, {{"szReq", T}, {"szKeyType", T}, {"szKeySN", T}}, ResultKind::Text,
     [](Control& c, A a) {
       return text([&](Bstr* o) { return c.CreatePKCS10(a.text(0), a.text(1), a.text(2), o); });
     }},
    {"WritePKCS7", 20, {{"szPkcs7", T}, {"szKeyType", T}, {"szKeySN", T}}, ResultKind::Long,
     [](Control& c, A a) {
       return number<int32_t>([&](int32_t* o) { return c.WritePKCS7(a.text(0), a.text(1), a.text(2), o); });
     }},
    {"getAllCertDN", 21, {{"szKeyType", T}, {"szKeySN", T}}, ResultKind::Text,
     [](Control& c, A a) { return text([&](Bstr* o) { return c.getAllCertDN(a.text(0), a.text(1), o); }); }},
    {"deleteTempKeyOrCert", 22, {{"szDN", T}, {"szKeyType", T}, {"szKeySN", T}}, ResultKind::Long,
     [](Control& c, A a) {
       return number<int32_t>(
           [&](int32_t* o) { return c.deleteTempKeyOrCert(a.text(0), a.text(1), a.text(2), o); });
     }},
    {"getDevicePID", 23, {}, ResultKind::Text,
     [](Control& c, A) { return text([&](Bstr* o) { return c.getDevicePID(o); }); }},
    {"clearAllPinCache", 24, {}, ResultKind::Long,
     [](Control& c, A) { return number<int32_t>([&](int32_t* o) { return c.clearAllPinCache(o); }); }},
    {"clearPinCache", 25, {{"szKeyType", T}, {"szKeySN", T}}, ResultKind::Long,
     [](Control& c, A a) {
       return number<int32_t>([&](int32_t* o) { return c.clearPinCache(a.text(0), a.text(1), o); });
     }},
};

}  // namespace

const std::vector<Member>& members() { return kMembers; }

const Member* findMember(std::string_view name) {
  for (const Member& m : kMembers)
    if (name == m.name) return &m;
  return nullptr;
}

}  // namespace vt::native
