// The member table's committed copies, README.md's table and the page
// library's list, against the type library the built DLL carries: every
// member it has is in both, with its DISPID and its argument count.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vartok_idl.h"

namespace {

std::string fileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TypeLibrary, TheCommittedCopiesListEveryMember) {
  const std::string readme = fileText(VT_README_FILE), pagelib = fileText(VT_PAGELIB_FILE);
  ASSERT_FALSE(readme.empty()) << "cannot read " << VT_README_FILE;
  ASSERT_FALSE(pagelib.empty()) << "cannot read " << VT_PAGELIB_FILE;
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLibEx(VT_VARTOK_DLL, REGKIND_NONE, &lib), S_OK);
  ITypeInfo* itf = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IVartok, &itf), S_OK);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(itf->GetTypeAttr(&ta), S_OK);
  const UINT functions = ta->cFuncs;
  itf->ReleaseTypeAttr(ta);
  int members = 0;
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(itf->GetFuncDesc(i, &f), S_OK);
    const MEMBERID id = f->memid;
    int args = 0;
    for (SHORT p = 0; p < f->cParams; ++p)
      if (!(f->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) ++args;
    itf->ReleaseFuncDesc(f);
    if (id < 1 || id > 0xFFFF) continue;  // IDispatch's own
    BSTR wide = nullptr;
    ASSERT_EQ(itf->GetDocumentation(id, &wide, nullptr, nullptr, nullptr), S_OK);
    const std::string name(wide, wide + SysStringLen(wide));  // the names are ASCII
    SysFreeString(wide);
    SCOPED_TRACE(name);
    EXPECT_NE(readme.find("| " + std::to_string(id) + " | `" + name + "`"), std::string::npos)
        << "README.md's member table lacks DISPID " << id;
    EXPECT_NE(pagelib.find("[\"" + name + "\", " + std::to_string(args) + "]"), std::string::npos)
        << "vartok.js's list lacks it with " << args << " arguments";
    ++members;
  }
  EXPECT_EQ(members, 25);
  itf->Release();
  lib->Release();
}

}  // namespace
