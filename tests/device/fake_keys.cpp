#include "fake_keys.h"

#include <cstring>

namespace vt::test {

KeyBehaviour g_keys[kFakeKeys];
std::vector<std::string> g_journal;

namespace {
std::string safe(const char* s) { return s ? std::string(s) : std::string("(null)"); }
void note(int slot, const std::string& what) { g_journal.push_back("k" + std::to_string(slot) + " " + what); }

template <int N>
struct Thunks {
  static KeyBehaviour& k() { return g_keys[N]; }
  static int VT_CDECL GetMediaID(char* out, int* size) {
    note(N, "GetMediaID " + std::to_string(*size));
    return k().getMediaId(out, size);
  }
  static int VT_CDECL GetListNum() {
    note(N, "GetListNum");
    return k().getListNum();
  }
  static int VT_CDECL CheckDriver(char* b) { note(N, "CheckDriver"); return k().checkDriver(b); }
  static int VT_CDECL CheckCSP(char* b) { note(N, "CheckCSP"); return k().checkCsp(b); }
  static int VT_CDECL CheckDevice(char* b) { note(N, "CheckDevice"); return k().checkDevice(b); }
  static int VT_CDECL CSPName(char* out, int* size) {
    note(N, "CSPName " + std::to_string(*size));
    return k().cspName(out, size);
  }
  static int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) {
    note(N, "GetDeviceSN " + safe(dn) + " " + std::to_string(*size));
    return k().getDeviceSn(dn, out, size);
  }
  static int VT_CDECL GetCSPName(const char* dn, char* out, int* size) {
    note(N, "GetCSPName " + safe(dn) + " " + std::to_string(*size));
    return k().getCspName(dn, out, size);
  }
  static int VT_CDECL InitCard(const char* id, const char* pin, const char* pin2) {
    note(N, "InitCard " + safe(id) + " " + safe(pin) + " " + safe(pin2));
    return k().initCard(id, pin, pin2);
  }
  static int VT_CDECL clearAllPinCache() {
    note(N, "clearAllPinCache");
    return k().clearAllPinCache();
  }
  static int VT_CDECL clearPinCache(const char* serial) {
    note(N, "clearPinCache " + safe(serial));
    return k().clearPinCache(serial);
  }
  static void install(FakeModule& m) {
    m.set("GetMediaID", &GetMediaID)
        .set("GetListNum", &GetListNum)
        .set("CheckDriver", &CheckDriver)
        .set("CheckCSP", &CheckCSP)
        .set("CheckDevice", &CheckDevice)
        .set("CSPName", &CSPName)
        .set("GetDeviceSN", &GetDeviceSN)
        .set("GetCSPName", &GetCSPName)
        .set("InitCard", &InitCard)
        .set("clearAllPinCache", &clearAllPinCache)
        .set("clearPinCache", &clearPinCache);
  }
};
}  // namespace

std::function<int(char*, int*)> answerText(std::string text) {
  return [text](char* out, int* size) {
    const int need = static_cast<int>(text.size()) + 1;
    if (*size < need) {
      *size = need;
      return -1101;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
  };
}

std::function<int(const char*, char*, int*)> answerTextForDn(std::string text) {
  auto f = answerText(std::move(text));
  return [f](const char*, char* out, int* size) { return f(out, size); };
}

void resetFakeKeys() {
  g_journal.clear();
  for (KeyBehaviour& k : g_keys) {
    k.getMediaId = answerText("");
    k.getListNum = [] { return 0; };
    k.checkDriver = k.checkCsp = k.checkDevice = [](char*) { return 1; };
    k.cspName = answerText("");
    k.getDeviceSn = k.getCspName = answerTextForDn("");
    k.initCard = [](const char*, const char*, const char*) { return 0; };
    k.clearAllPinCache = [] { return 0; };
    k.clearPinCache = [](const char*) { return 0; };
  }
}

void installFakeKey(FakeModule& module, int slot) {
  switch (slot) {
    case 0: Thunks<0>::install(module); break;
    case 1: Thunks<1>::install(module); break;
    case 2: Thunks<2>::install(module); break;
    case 3: Thunks<3>::install(module); break;
  }
}

void DeviceTest::SetUp() {
  ControlTest::SetUp();
  resetFakeKeys();
}

std::u16string DeviceTest::modulePath(int slot) {
  return u"c:\\keys\\k" + std::u16string(1, static_cast<char16_t>(u'0' + slot)) + u".dll";
}

FakeModule& DeviceTest::addKey(const std::u16string& subkey, int slot, const std::u16string& edition) {
  addKeyType(subkey, {modulePath(slot), modulePath(slot), edition, std::nullopt});
  FakeModule& m = modules.add(modulePath(slot));
  installFakeKey(m, slot);
  return m;
}

}  // namespace vt::test
