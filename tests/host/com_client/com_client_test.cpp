// A COM client of the built Vartok.dll, loaded by path: the class factory,
// the unloading rule, aggregation, QueryInterface, ISupportErrorInfo,
// IObjectSafety, the type library it carries, and registration refusals.
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/identity.h"
#include "platform/guid_text.h"
#include "com_server.h"
#include "vartok_idl.h"

namespace {

using namespace vt::comtest;

std::u16string text(const GUID& g) {
  vt::Guid b;
  std::memcpy(b.data(), &g, 16);
  return vt::guidToText(b);
}

class ComClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_TRUE(server.loaded());
  }
  void TearDown() override { CoUninitialize(); }
  Server server;
};

TEST_F(ComClientTest, DllGetClassObjectRefusals) {
  EXPECT_EQ(server.classObject(kClsid, IID_IClassFactory, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(server.classObject(IID_IDispatch, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(server.classObject(kClsid, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  Ref<IUnknown> unknown;
  EXPECT_EQ(server.classObject(kClsid, IID_IUnknown, unknown.out()), S_OK);
}

TEST_F(ComClientTest, TheFactoryIsCreatedOnce) {
  Ref<IClassFactory> a, b;
  a.p = server.factory();
  b.p = server.factory();
  EXPECT_EQ(a.p, b.p);
}

TEST_F(ComClientTest, CanUnloadOnlyWithoutObjectsLocksAndFactoryReferences) {
  EXPECT_EQ(server.canUnloadNow(), S_OK);
  IClassFactory* factory = server.factory();
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "a client's factory reference";
  IVartok* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVartok, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "an object and a lock";
  object->Release();
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "a lock";
  EXPECT_EQ(server.factory()->LockServer(FALSE), S_OK);  // the temporary reference is...
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "...still held";
}

TEST_F(ComClientTest, CreateInstanceRules) {
  Ref<IClassFactory> factory;
  factory.p = server.factory();
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IVartok, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // An aggregate's outer object must ask for IUnknown.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory.p);  // any live unknown will do for refusals
  for (const IID* iid : {&IID_IVartok, &IID_IDispatch, &IID_IObjectSafety}) {
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, *iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
  }
  Ref<IUnknown> unknown;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, unknown.out()), S_OK);
}

// A controlling object that counts its references and hands the inner
// object's interfaces out.
class Outer final : public IUnknown {
 public:
  LONG refs = 1;
  IUnknown* inner = nullptr;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST_F(ComClientTest, AsTheInnerObjectOfAnAggregateItDelegates) {
  Ref<IClassFactory> factory;
  factory.p = server.factory();
  Outer outer;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  EXPECT_NE(outer.inner, static_cast<IUnknown*>(&outer));
  IVartok* vartok = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_IVartok, reinterpret_cast<void**>(&vartok)), S_OK);
  EXPECT_EQ(outer.refs, 2) << "the interface's reference is the outer object's";
  IUnknown* identity = nullptr;
  ASSERT_EQ(vartok->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "the aggregate's identity";
  identity->Release();
  vartok->Release();
  EXPECT_EQ(outer.refs, 1);
  EXPECT_EQ(server.canUnloadNow(), S_FALSE);
  outer.inner->Release();
  factory.p->Release();
  factory.p = nullptr;
  EXPECT_EQ(server.canUnloadNow(), S_OK) << "the inner object is gone";
}

class ObjectTest : public ComClientTest {
 protected:
  void SetUp() override {
    ComClientTest::SetUp();
    Ref<IClassFactory> factory;
    factory.p = server.factory();
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVartok, vartok.out()), S_OK);
  }
  Ref<IVartok> vartok;
};

TEST_F(ObjectTest, QueryInterfaceAnswersExactlyItsInterfaces) {
  struct Case {
    const char* name;
    const IID* iid;
    HRESULT hr;
  } cases[] = {
      {"IUnknown", &IID_IUnknown, S_OK},           {"IVartok", &IID_IVartok, S_OK},
      {"IDispatch", &IID_IDispatch, S_OK},         {"ISupportErrorInfo", &IID_ISupportErrorInfo, S_OK},
      {"IObjectSafety", &IID_IObjectSafety, S_OK}, {"IObjectWithSite", &IID_IObjectWithSite, S_OK},
      {"IClassFactory", &IID_IClassFactory, E_NOINTERFACE},
      {"IPersist", &IID_IPersist, E_NOINTERFACE},  {"IProvideClassInfo", &IID_IProvideClassInfo, E_NOINTERFACE},
      {"IConnectionPointContainer", &IID_IConnectionPointContainer, E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IUnknown* p = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(vartok->QueryInterface(*c.iid, reinterpret_cast<void**>(&p)), c.hr);
    if (c.hr == S_OK) {
      ASSERT_NE(p, nullptr);
      p->Release();
    } else {
      EXPECT_EQ(p, nullptr);
    }
  }
  Ref<IDispatch> dispatch;
  ASSERT_EQ(vartok->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  EXPECT_EQ(static_cast<void*>(dispatch.p), static_cast<void*>(vartok.p)) << "IDispatch is the dual IVartok";
}

TEST_F(ObjectTest, OnlyIVartokSupportsErrorInfo) {
  Ref<ISupportErrorInfo> support;
  ASSERT_EQ(vartok->QueryInterface(IID_ISupportErrorInfo, support.out()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IVartok), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IObjectSafety), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IObjectWithSite), S_FALSE);
}

TEST_F(ObjectTest, ObjectSafetyOptions) {
  Ref<IObjectSafety> safety;
  ASSERT_EQ(vartok->QueryInterface(IID_IObjectSafety, safety.out()), S_OK);
  DWORD supported = 9, enabled = 9;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 0u) << "a new object has no options enabled";
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, nullptr), E_POINTER);

  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0x3, 0x3), S_OK);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 3u);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0x4, 0x4), E_FAIL);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IVartok, &supported, &enabled), S_OK);
  EXPECT_EQ(enabled, 3u) << "a refused mask changes nothing; the options are the object's";
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IVartok, 0x3, 0x0), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IVartok, 0x1, 0x3), S_OK);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IVartok, &supported, &enabled), S_OK);
  EXPECT_EQ(enabled, 1u) << "only the masked bit";

  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IClassFactory, 0x3, 0x3), E_NOINTERFACE);
  supported = enabled = 9;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
}

// Needs the registered type library (the script tests' registration).
TEST_F(ObjectTest, DispatchServesTheTypeLibrarysNames) {
  UINT count = 0;
  EXPECT_EQ(vartok->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(vartok->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
  const wchar_t* names[] = {L"GetIDValue", L"errorNo", L"Version", L"EmptySSL", L"clearPinCache"};
  const DISPID ids[] = {1, 3, 4, 18, 25};
  for (int i = 0; i < 5; ++i) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(names[i]);
    EXPECT_EQ(vartok->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, ids[i]);
  }
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"GetIDValue");
  EXPECT_EQ(vartok->GetIDsOfNames(IID_IVartok, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {};
  EXPECT_EQ(vartok->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&result), L"1.0.0.12");
  VariantClear(&result);
}

TEST(TypeLibrary, TheDllCarriesArdelComLib) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLibEx(VT_VARTOK_DLL, REGKIND_NONE, &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(text(attr->guid), vt::kLibidText);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 0u);
  EXPECT_EQ(attr->syskind, sizeof(void*) == 4 ? SYS_WIN32 : SYS_WIN64);
  lib->ReleaseTLibAttr(attr);
  BSTR libName = nullptr;
  ASSERT_EQ(lib->GetDocumentation(-1, &libName, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(libName, L"ArdelComLib");
  SysFreeString(libName);

  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kClsid, &coclass), S_OK);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->typekind, TKIND_COCLASS);
  EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FCANCREATE);
  coclass->ReleaseTypeAttr(ta);
  BSTR doc = nullptr, name = nullptr;
  coclass->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr);
  EXPECT_STREQ(name, L"Vartok");
  EXPECT_STREQ(doc, L"Vartok Class");
  SysFreeString(name);
  SysFreeString(doc);
  coclass->Release();

  ITypeInfo* itf = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IVartok, &itf), S_OK);
  ASSERT_EQ(itf->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(text(ta->guid), vt::kIidVartokText);
  EXPECT_EQ(ta->typekind, TKIND_DISPATCH) << "a dual interface is seen from its dispatch side";
  EXPECT_EQ(ta->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE),
            TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE);
  const UINT functions = ta->cFuncs;
  itf->ReleaseTypeAttr(ta);
  EXPECT_EQ(functions, 7u + 25u) << "IDispatch's seven, then the 25 members";
  // The two parameters without a direction attribute; the others carry theirs.
  int checked = 0;
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(itf->GetFuncDesc(i, &f), S_OK);
    auto flags = [&](int p) { return f->lprgelemdescParam[p].paramdesc.wParamFlags; };
    if (f->memid == 11) {
      EXPECT_EQ(flags(0), 0) << "getMediaIDCounts bstrType";
      EXPECT_EQ(flags(1), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
      ++checked;
    } else if (f->memid == 14) {
      EXPECT_EQ(flags(0), PARAMFLAG_FIN);
      EXPECT_EQ(flags(1), PARAMFLAG_FIN);
      EXPECT_EQ(flags(2), 0) << "initCardWithMediaID bstrType";
      ++checked;
    }
    itf->ReleaseFuncDesc(f);
  }
  EXPECT_EQ(checked, 2);
  itf->Release();
  lib->Release();
}

// The version is read from the DLL's file, also when it was loaded through
// a short 8.3 path.
TEST(Version, ReadThroughAShortPath) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"vartok version test long name";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\Vartok copy.dll";
  ASSERT_TRUE(CopyFileW(VT_VARTOK_DLL, copy.c_str(), FALSE));
  wchar_t shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(copy.c_str(), shortPath, MAX_PATH), 0u);
  EXPECT_NE(std::wstring(shortPath), copy);
  {
    Server server(shortPath);
    ASSERT_TRUE(server.loaded());
    Ref<IClassFactory> factory;
    factory.p = server.factory();
    Ref<IVartok> vartok;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVartok, vartok.out()), S_OK);
    BSTR version = nullptr;
    EXPECT_EQ(vartok->get_Version(&version), S_OK);
    EXPECT_STREQ(version, L"1.0.0.12");
    SysFreeString(version);
  }
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
  CoUninitialize();
}

// A DLL whose full path takes 260 characters or more refuses to register
// rather than write a path cut short.
TEST(Registration, ALongPathFailsCleanly) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(L"\\\\?\\") + temp + L"vartok-long";
  std::wstring path = folder;
  CreateDirectoryW(folder.c_str(), nullptr);
  while (path.size() < 300) {
    path += L"\\abcdefghijklmnopqrstuvwxyz0123456789";
    CreateDirectoryW(path.c_str(), nullptr);
  }
  const std::wstring dll = path + L"\\Vartok.dll";
  ASSERT_TRUE(CopyFileW(VT_VARTOK_DLL, dll.c_str(), FALSE));
  {
    Server server(dll);
    if (!server.loaded()) GTEST_SKIP() << "this system does not load DLLs from such long paths";
    const HRESULT tooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(server.get<DllRegisterServerFn>("DllRegisterServer")(), tooLong);
    EXPECT_EQ(server.get<DllRegisterServerFn>("DllUnregisterServer")(), tooLong);
    EXPECT_EQ(server.get<DllInstallFn>("DllInstall")(TRUE, nullptr), tooLong);
  }
  DeleteFileW(dll.c_str());
  while (path.size() > folder.size()) {
    RemoveDirectoryW(path.c_str());
    path.erase(path.find_last_of(L'\\'));
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
