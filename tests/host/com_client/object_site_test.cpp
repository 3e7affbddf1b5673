// The site lock of the real Vartok.dll: the object is sited with fake sites
// of this test's own and called through IDispatch, against a fakekey copy
// whose call record shows whether a module was reached.
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>
#include <oleauto.h>
#include <servprov.h>
#include <shlguid.h>
#include <docobj.h>
#include <objsafe.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "com_server.h"
#include "platform/registry.h"

extern "C" const int vtBrowserSlots, vtBrowserLocationUrlSlot, vtDocumentSlots, vtDocumentUrlSlot;

namespace {

using namespace vt::comtest;

// An interface with a vtable of its own: QueryInterface, AddRef, Release
// and one working getter of a URL; no other slot may ever be called.
struct SlotObject {
  void** vtbl;  // first: the object is its interface pointer
  const IID* iid;
  std::wstring url;
  LONG refs = 0;
  std::vector<void*> table;

  SlotObject(const IID& id, int slots, int urlSlot, std::wstring address);
  void* asInterface() { return this; }
};

HRESULT STDMETHODCALLTYPE slotQueryInterface(SlotObject* self, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !IsEqualIID(riid, *self->iid))
    return E_NOINTERFACE;
  ++self->refs;
  *ppv = self;
  return S_OK;
}
ULONG STDMETHODCALLTYPE slotAddRef(SlotObject* self) { return static_cast<ULONG>(++self->refs); }
ULONG STDMETHODCALLTYPE slotRelease(SlotObject* self) { return static_cast<ULONG>(--self->refs); }
HRESULT STDMETHODCALLTYPE slotUrl(SlotObject* self, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(self->url.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}
void STDMETHODCALLTYPE slotStray() {
  ADD_FAILURE() << "the control called a method of the fake that it has no business with";
  std::abort();  // the arguments are not ours to return over
}

SlotObject::SlotObject(const IID& id, int slots, int urlSlot, std::wstring address)
    : iid(&id), url(std::move(address)), table(static_cast<std::size_t>(slots), reinterpret_cast<void*>(&slotStray)) {
  table[0] = reinterpret_cast<void*>(&slotQueryInterface);
  table[1] = reinterpret_cast<void*>(&slotAddRef);
  table[2] = reinterpret_cast<void*>(&slotRelease);
  table[static_cast<std::size_t>(urlSlot)] = reinterpret_cast<void*>(&slotUrl);
  vtbl = table.data();
}

// A browser whose only working method is get_LocationURL.
struct FakeBrowser : SlotObject {
  explicit FakeBrowser(std::wstring url) : SlotObject(IID_IWebBrowser2, vtBrowserSlots, vtBrowserLocationUrlSlot, std::move(url)) {}
};
// A document whose only working method is get_URL.
struct FakeDocument : SlotObject {
  explicit FakeDocument(std::wstring url) : SlotObject(IID_IHTMLDocument2, vtDocumentSlots, vtDocumentUrlSlot, std::move(url)) {}
};

// The container of a client site: it answers IHTMLDocument2 with its document.
class FakeContainer final : public IOleContainer {
 public:
  explicit FakeContainer(FakeDocument& document) : document_(document) {}
  LONG refs = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IHTMLDocument2)) return slotQueryInterface(&document_, riid, ppv);
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IParseDisplayName) &&
        !IsEqualIID(riid, IID_IOleContainer))
      return E_NOINTERFACE;
    *ppv = static_cast<IOleContainer*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP EnumObjects(DWORD, IEnumUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP LockContainer(BOOL) override { return E_NOTIMPL; }

 private:
  FakeDocument& document_;
};

// A site offering a browser (IServiceProvider), a client site with a
// container, both, or neither; or, as a script engine sites what a page's
// script creates, services only: the browser and the frame's document as
// SID_SContainerDispatch.
class FakeSite final : public IServiceProvider, public IOleClientSite {
 public:
  FakeBrowser* browser = nullptr;
  FakeContainer* container = nullptr;
  FakeDocument* scriptDocument = nullptr;  // served as SID_SContainerDispatch
  bool clientSiteWithoutContainer = false;  // IOleClientSite whose GetContainer fails
  LONG refs = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown))
      *ppv = static_cast<IServiceProvider*>(this);
    else if (IsEqualIID(riid, IID_IServiceProvider) && (browser || scriptDocument))
      *ppv = static_cast<IServiceProvider*>(this);
    else if (IsEqualIID(riid, IID_IOleClientSite) && (container || clientSiteWithoutContainer))
      *ppv = static_cast<IOleClientSite*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (browser && IsEqualGUID(service, SID_SWebBrowserApp)) return slotQueryInterface(browser, riid, ppv);
    if (scriptDocument && IsEqualGUID(service, SID_SContainerDispatch))
      return slotQueryInterface(scriptDocument, riid, ppv);
    return E_NOINTERFACE;
  }
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (!out) return E_POINTER;
    *out = container;
    if (!container) return E_NOINTERFACE;
    container->AddRef();
    return S_OK;
  }
  STDMETHODIMP ShowObject() override { return E_NOTIMPL; }
  STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
};

std::u16string u16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

std::string readAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Orvane\\VartokPolicy";
constexpr wchar_t kTypeKey[] = L"SOFTWARE\\Orvane\\CertDllConfig\\VtSit58";
constexpr wchar_t kLogFolder[] = L"C:\\mrv";

class SiteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_TRUE(server.loaded());
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    work_ = std::wstring(temp) + L"vt-sitelock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount());
    ASSERT_TRUE(CreateDirectoryW(work_.c_str(), nullptr));
    module_ = work_ + L"\\fakekey.dll";
    ASSERT_TRUE(CopyFileW(VT_FAKEKEY_DLL, module_.c_str(), FALSE));
    std::ofstream((module_ + L".cfg").c_str()) << "GetIDValue hex=01AB\n";
    vt::Registry& r = vt::systemRegistry();
    r.deleteTree(vt::Hive::LocalMachine, u16(kPolicyKey));
    ASSERT_EQ(vt::writeString(r, vt::Hive::LocalMachine, u16(kTypeKey), u"TEVHardCtrlPath", u16(module_)), vt::kRegOk);
    ASSERT_EQ(vt::writeString(r, vt::Hive::LocalMachine, u16(kTypeKey), u"TEVSoftCtrlPath", u16(module_)), vt::kRegOk);
    madeLogFolder_ = CreateDirectoryW(kLogFolder, nullptr) != 0;  // the log is written only when it exists
    Ref<IClassFactory> factory;
    factory.p = server.factory();
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object_)), S_OK);
    ASSERT_EQ(object_->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite_)), S_OK);
  }
  void TearDown() override {
    if (withSite_) withSite_->Release();
    if (object_) object_->Release();
    vt::Registry& r = vt::systemRegistry();
    r.deleteTree(vt::Hive::LocalMachine, u16(kPolicyKey));
    r.deleteTree(vt::Hive::LocalMachine, u16(kTypeKey));
    for (const wchar_t* ext : {L"", L".cfg", L".calls"}) DeleteFileW((module_ + ext).c_str());
    RemoveDirectoryW(work_.c_str());
    if (madeLogFolder_) {
      WIN32_FIND_DATAW found;
      HANDLE h = FindFirstFileW(L"C:\\mrv\\*.log", &found);
      if (h != INVALID_HANDLE_VALUE) {
        do DeleteFileW((std::wstring(kLogFolder) + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(h, &found));
        FindClose(h);
      }
      RemoveDirectoryW(kLogFolder);
    }
    CoUninitialize();
  }

  void setPolicy(const std::vector<std::wstring>& entries) {
    std::wstring data;
    for (const auto& e : entries) data += e + L'\0';
    data += L'\0';
    std::unique_ptr<vt::RegKey> key;
    ASSERT_EQ(vt::systemRegistry().createKey(vt::Hive::LocalMachine, u16(kPolicyKey), vt::RegAccess::ReadWrite, key),
              vt::kRegOk);
    ASSERT_EQ(key->setValue(u"AllowedOrigins", vt::RegType::MultiSz, data.data(), data.size() * 2), vt::kRegOk);
  }

  // The module's call record, and the log's records since mark().
  int moduleCalls() const {
    const std::string calls = readAll(module_ + L".calls");
    return countOf(calls, "\n");
  }
  std::wstring logFile() const {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    swprintf(name, 64, L"C:\\mrv\\Ardel_TEV.log_%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
    return name;
  }
  void mark() {
    markFile_ = logFile();
    markSize_ = readAll(markFile_).size();
  }
  std::string logSinceMark() const {
    const std::wstring file = logFile();
    const std::string text = readAll(file);
    return file == markFile_ && text.size() >= markSize_ ? text.substr(markSize_) : text;
  }

  // Invokes a member by name through IDispatch with BSTR arguments.
  HRESULT invoke(const wchar_t* name, WORD flags, const std::vector<std::wstring>& args, VARIANT& result,
                 EXCEPINFO& exception) {
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = object_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> v(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {  // right to left, as IDispatch takes them
      VariantInit(&v[i]);
      V_VT(&v[i]) = VT_BSTR;
      V_BSTR(&v[i]) = SysAllocString(args[args.size() - 1 - i].c_str());
    }
    DISPPARAMS params = {v.data(), nullptr, static_cast<UINT>(v.size()), 0};
    VariantInit(&result);
    exception = EXCEPINFO{};
    hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, nullptr);
    for (auto& a : v) VariantClear(&a);
    return hr;
  }
  LONG errorNo() {
    VARIANT r;
    EXCEPINFO e;
    EXPECT_EQ(invoke(L"errorNo", DISPATCH_PROPERTYGET, {}, r, e), S_OK);
    const LONG value = V_VT(&r) == VT_I4 ? V_I4(&r) : 12345;
    VariantClear(&r);
    return value;
  }

  Server server;
  IDispatch* object_ = nullptr;
  IObjectWithSite* withSite_ = nullptr;
  std::wstring work_, module_, markFile_;
  std::size_t markSize_ = 0;
  bool madeLogFolder_ = false;
};

TEST_F(SiteLockTest, HoldsItsSiteWithOneReferenceAndReleasesIt) {
  IUnknown* got = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(withSite_->GetSite(IID_IUnknown, reinterpret_cast<void**>(&got)), E_FAIL) << "no site yet";
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(withSite_->GetSite(IID_IUnknown, nullptr), E_POINTER);

  FakeBrowser browser(L"https://bank.example/");
  FakeSite site, other;
  site.browser = other.browser = &browser;
  EXPECT_EQ(withSite_->SetSite(static_cast<IServiceProvider*>(&site)), S_OK);
  EXPECT_EQ(site.refs, 1);
  EXPECT_EQ(withSite_->SetSite(static_cast<IServiceProvider*>(&site)), S_OK) << "the same site again";
  EXPECT_EQ(site.refs, 1);
  IServiceProvider* services = nullptr;
  ASSERT_EQ(withSite_->GetSite(IID_IServiceProvider, reinterpret_cast<void**>(&services)), S_OK);
  EXPECT_EQ(services, static_cast<IServiceProvider*>(&site));
  EXPECT_EQ(site.refs, 2) << "GetSite hands out a reference of its own";
  services->Release();
  EXPECT_EQ(withSite_->GetSite(IID_IOleClientSite, reinterpret_cast<void**>(&got)), E_NOINTERFACE);

  VARIANT r;
  EXCEPINFO e;
  EXPECT_EQ(invoke(L"checkDriver", DISPATCH_METHOD, {L"58"}, r, e), S_OK);
  VariantClear(&r);
  EXPECT_EQ(browser.refs, 0) << "the browser is asked at the call and let go";
  EXPECT_EQ(site.refs, 1);

  EXPECT_EQ(withSite_->SetSite(static_cast<IServiceProvider*>(&other)), S_OK);
  EXPECT_EQ(site.refs, 0) << "a new site replaces the old one";
  EXPECT_EQ(other.refs, 1);
  EXPECT_EQ(withSite_->SetSite(nullptr), S_OK);
  EXPECT_EQ(other.refs, 0) << "SetSite(NULL) lets the site go";
  EXPECT_EQ(withSite_->GetSite(IID_IUnknown, reinterpret_cast<void**>(&got)), E_FAIL);

  EXPECT_EQ(withSite_->SetSite(static_cast<IServiceProvider*>(&site)), S_OK);
  withSite_->Release();
  withSite_ = nullptr;
  object_->Release();
  object_ = nullptr;
  EXPECT_EQ(site.refs, 0) << "the object's end lets the site go";
  EXPECT_EQ(server.canUnloadNow(), S_OK);
}

enum class Offers { Browser, Document, Both, Neither, NoSite };

TEST_F(SiteLockTest, PagesThePolicyRefusesReachNoModule) {
  struct Case {
    const char* name;
    Offers offers;
    const wchar_t* browserUrl;
    const wchar_t* documentUrl;
    std::optional<std::vector<std::wstring>> policy;
    const char* refused;  // the origin the log names; null: allowed
  };
  const std::vector<std::wstring> bank{L"https://bank.example", L"https://*.bank.example"};
  const Case cases[] = {
      {"browser, allowed", Offers::Browser, L"https://bank.example/enrol/start.html", L"", bank, nullptr},
      {"browser, refused", Offers::Browser, L"https://evil.example/x?sid=1", L"", bank, "https://evil.example"},
      {"document, allowed", Offers::Document, L"", L"https://www.bank.example:443/", bank, nullptr},
      {"document, plain http refused", Offers::Document, L"", L"http://bank.example/", bank, "http://bank.example"},
      {"a foreign frame in an allowed page", Offers::Both, L"https://bank.example/", L"https://evil.example/ad",
       bank, "https://evil.example"},
      {"user information", Offers::Browser, L"https://bank.example@evil.example/", L"", bank,
       "https://bank.example@evil.example/"},
      {"a browser whose address cannot be read", Offers::Browser, L"", L"", bank, "(no page address)"},
      {"a document whose address cannot be read", Offers::Both, L"https://bank.example/", L"", bank,
       "(no page address)"},
      {"neither offered: a script host's site, local code", Offers::Neither, L"", L"", bank, nullptr},
      {"no policy: every page", Offers::Browser, L"https://evil.example/", L"", std::nullopt, nullptr},
      {"no site: local code", Offers::NoSite, L"", L"", bank, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt::systemRegistry().deleteTree(vt::Hive::LocalMachine, u16(kPolicyKey));
    if (c.policy) setPolicy(*c.policy);
    FakeBrowser browser(c.browserUrl);
    FakeDocument document(c.documentUrl);
    FakeContainer container(document);
    FakeSite site;
    if (c.offers == Offers::Browser || c.offers == Offers::Both) site.browser = &browser;
    if (c.offers == Offers::Document || c.offers == Offers::Both) site.container = &container;
    if (c.offers != Offers::NoSite) ASSERT_EQ(withSite_->SetSite(static_cast<IServiceProvider*>(&site)), S_OK);
    mark();
    const int callsBefore = moduleCalls();

    VARIANT r;
    EXCEPINFO e;
    EXPECT_EQ(invoke(L"checkDriver", DISPATCH_METHOD, {L"58"}, r, e), S_OK) << "an errorNo-only member";
    VariantClear(&r);
    EXPECT_EQ(errorNo(), c.refused ? -10006 : 0);
    const HRESULT hr = invoke(L"GetIDValue", DISPATCH_METHOD, {L"58", L"SN-1"}, r, e);
    if (c.refused) {
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << "an error-information member";
      EXPECT_EQ(e.scode, -10006);
      EXPECT_STREQ(e.bstrDescription ? e.bstrDescription : L"", L"The page is not allowed to use this control.");
      EXPECT_EQ(moduleCalls(), callsBefore) << "no module call";
      const std::string log = logSinceMark();
      EXPECT_EQ(countOf(log, std::string("page not allowed: origin = ") + c.refused + "]"), 2) << log;
      EXPECT_EQ(countOf(log, "vartok: "), 2) << "no member records: " << log;
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(V_VT(&r), VT_BSTR);
      if (V_VT(&r) == VT_BSTR) EXPECT_STREQ(V_BSTR(&r), L"01AB");
      EXPECT_EQ(moduleCalls(), callsBefore + 3) << "CheckDriver, and GetIDValue's query and call";
      EXPECT_EQ(countOf(logSinceMark(), "_checkOrigin"), 0);
    }
    SysFreeString(e.bstrDescription);
    SysFreeString(e.bstrSource);
    SysFreeString(e.bstrHelpFile);
    VariantClear(&r);
    VARIANT version;
    EXPECT_EQ(invoke(L"Version", DISPATCH_PROPERTYGET, {}, version, e), S_OK) << "Version stays open";
    VariantClear(&version);

    EXPECT_EQ(withSite_->SetSite(nullptr), S_OK);
    EXPECT_EQ(site.refs, 0);
    EXPECT_EQ(container.refs, 0);
    EXPECT_EQ(browser.refs, 0);
    EXPECT_EQ(document.refs, 0);
  }
}

// Who the object takes for its caller, by the site it was given and whether
// its host put it in untrusted-caller mode: a frame is judged by its own
// page and the window's, and in that mode nothing that cannot be read as a
// page is taken for local code.
TEST_F(SiteLockTest, FramesAndUntrustedCallersAreJudgedByEveryAddress) {
  enum class Site { None, Script, ClientSite, ClientSiteNoContainer, NoServices };
  struct Case {
    const char* name;
    Site site;
    bool untrusted;
    const wchar_t* top;    // the window's address; null: no browser offered, "": unreadable
    const wchar_t* frame;  // the page's own; null: no document offered, "": unreadable
    bool policy;
    const char* refused;   // the address the log names; null: allowed
  };
  const Case cases[] = {
      {"script-created in a foreign frame of an allowed page", Site::Script, false, L"https://bank.example/",
       L"https://evil.example/ad.html", true, "https://evil.example"},
      {"script-created in an allowed frame of a foreign page", Site::Script, true, L"https://evil.example/",
       L"https://bank.example/enrol", true, "https://evil.example"},
      {"script-created, both allowed", Site::Script, true, L"https://bank.example/", L"https://www.bank.example/f",
       true, nullptr},
      {"script-created, both allowed, trusted host", Site::Script, false, L"https://bank.example/",
       L"https://bank.example/f", true, nullptr},
      {"script-created, the frame cannot be read", Site::Script, false, L"https://bank.example/", L"", true,
       "(no page address)"},
      {"untrusted: a frame without a window", Site::Script, true, nullptr, L"https://bank.example/", true,
       "(no page address)"},
      {"untrusted: no site", Site::None, true, nullptr, nullptr, true, "(no page address)"},
      {"untrusted: no site, no policy", Site::None, true, nullptr, nullptr, false, "(no page address)"},
      {"untrusted: GetContainer fails", Site::ClientSiteNoContainer, true, nullptr, nullptr, true,
       "(no page address)"},
      {"untrusted: GetContainer fails under an allowed window", Site::ClientSiteNoContainer, true,
       L"https://bank.example/", nullptr, true, "(no page address)"},
      {"untrusted: a site with no services", Site::NoServices, true, nullptr, nullptr, true, "(no page address)"},
      {"untrusted: an embedded page, both allowed", Site::ClientSite, true, L"https://bank.example/",
       L"https://bank.example/enrol", true, nullptr},
      {"trusted: no site is local code", Site::None, false, nullptr, nullptr, true, nullptr},
      {"trusted: a site with no services is local code", Site::NoServices, false, nullptr, nullptr, true, nullptr},
      {"trusted: GetContainer fails, no browser: local code", Site::ClientSiteNoContainer, false, nullptr, nullptr,
       true, nullptr},
  };
  IObjectSafety* safety = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt::systemRegistry().deleteTree(vt::Hive::LocalMachine, u16(kPolicyKey));
    if (c.policy) setPolicy({L"https://bank.example", L"https://*.bank.example"});
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                c.untrusted ? INTERFACESAFE_FOR_UNTRUSTED_CALLER : 0),
              S_OK);
    FakeBrowser browser(c.top ? c.top : L"");
    FakeDocument document(c.frame ? c.frame : L"");
    FakeContainer container(document);
    FakeSite site;
    if (c.top) site.browser = &browser;
    if (c.site == Site::Script && c.frame) site.scriptDocument = &document;
    if (c.site == Site::ClientSite) site.container = &container;
    if (c.site == Site::ClientSiteNoContainer) site.clientSiteWithoutContainer = true;
    if (c.site != Site::None) ASSERT_EQ(withSite_->SetSite(static_cast<IServiceProvider*>(&site)), S_OK);
    mark();
    const int callsBefore = moduleCalls();

    VARIANT r;
    EXCEPINFO e;
    const HRESULT hr = invoke(L"GetIDValue", DISPATCH_METHOD, {L"58", L"SN-1"}, r, e);
    if (c.refused) {
      EXPECT_EQ(hr, DISP_E_EXCEPTION);
      EXPECT_EQ(e.scode, -10006);
      EXPECT_EQ(V_VT(&r), VT_EMPTY) << "a failed call leaves no result";
      EXPECT_EQ(moduleCalls(), callsBefore) << "no module call";
      EXPECT_EQ(errorNo(), -10006);
      const std::string log = logSinceMark();
      EXPECT_EQ(countOf(log, std::string("page not allowed: origin = ") + c.refused + "]"), 1) << log;
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(V_VT(&r), VT_BSTR);
      if (V_VT(&r) == VT_BSTR) EXPECT_STREQ(V_BSTR(&r), L"01AB");
      EXPECT_EQ(moduleCalls(), callsBefore + 2) << "GetIDValue's query and call";
      EXPECT_EQ(countOf(logSinceMark(), "_checkOrigin"), 0);
    }
    SysFreeString(e.bstrDescription);
    SysFreeString(e.bstrSource);
    SysFreeString(e.bstrHelpFile);
    VariantClear(&r);

    EXPECT_EQ(withSite_->SetSite(nullptr), S_OK);
    EXPECT_EQ(site.refs, 0);
    EXPECT_EQ(browser.refs, 0);
    EXPECT_EQ(document.refs, 0);
  }
  safety->Release();
}

}  // namespace
