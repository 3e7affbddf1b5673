// The dispatch table against the type library's source: every member of
// IVartok, with its DISPID, its parameters' names and types and its
// [out, retval], and nothing else. A member added to one and not the other
// fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "host/native/members.h"

namespace vt::native {
namespace {

struct IdlMember {
  std::string name;
  int dispid = 0;
  std::vector<std::pair<std::string, ParamKind>> params;
  ResultKind result = ResultKind::None;
};

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  auto e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The methods and properties of the IDL: "[attributes] HRESULT name(params);".
std::vector<IdlMember> readIdl(const std::string& text) {
  std::vector<IdlMember> out;
  const std::regex method(R"(\[([^\]]*)\]\s*HRESULT\s+(\w+)\s*\(([^)]*)\)\s*;)");
  const std::regex dispid(R"(\bid\((\d+)\))");
  const std::regex param(R"(^(?:\[([^\]]*)\])?\s*(.*?)\s*(\w+)$)");
  for (std::sregex_iterator it(text.begin(), text.end(), method), end; it != end; ++it) {
    IdlMember m;
    m.name = (*it)[2];
    std::smatch d;
    std::string attrs = (*it)[1];
    if (std::regex_search(attrs, d, dispid)) m.dispid = std::stoi(d[1]);
    // Parameters split at the commas outside their [attributes].
    std::vector<std::string> params(1);
    int depth = 0;
    for (char ch : (*it)[3].str()) {
      depth += ch == '[' ? 1 : ch == ']' ? -1 : 0;
      if (ch == ',' && depth == 0) params.emplace_back();
      else params.back() += ch;
    }
    if (trim(params[0]).empty()) params.clear();
    for (std::string p : params) {
      std::smatch pm;
      p = trim(p);
      if (!std::regex_match(p, pm, param)) {
        ADD_FAILURE() << m.name << ": cannot read parameter \"" << p << "\"";
        continue;
      }
      const std::string flags = pm[1], type = pm[2], name = pm[3];
      if (flags.find("retval") != std::string::npos) {
        m.result = type == "BSTR*" ? ResultKind::Text
                   : type == "long*" ? ResultKind::Long
                   : type == "unsigned long*" ? ResultKind::ULong
                                               : ResultKind::None;
        EXPECT_NE(m.result, ResultKind::None) << m.name << ": a [retval] of type " << type;
      } else {
        EXPECT_TRUE(type == "BSTR" || type == "UINT") << m.name << ": a parameter of type " << type;
        m.params.emplace_back(name, type == "UINT" ? ParamKind::UInt : ParamKind::Text);
      }
    }
    out.push_back(m);
  }
  return out;
}

TEST(DispatchTable, IsTheInterfaceOfTheTypeLibrary) {
  std::ifstream in(VT_IDL_FILE, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << VT_IDL_FILE;
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<IdlMember> idl = readIdl(text.str());
  ASSERT_EQ(idl.size(), 25u) << "members in the IDL";

  const std::vector<Member>& table = members();
  ASSERT_EQ(table.size(), idl.size());
  for (std::size_t i = 0; i < idl.size(); ++i) {
    const IdlMember& want = idl[i];
    const Member& got = table[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name) << "in DISPID order";
    EXPECT_EQ(got.dispid, want.dispid);
    EXPECT_EQ(got.result, want.result);
    ASSERT_EQ(got.params.size(), want.params.size());
    for (std::size_t k = 0; k < want.params.size(); ++k) {
      EXPECT_EQ(got.params[k].name, want.params[k].first);
      EXPECT_EQ(got.params[k].kind, want.params[k].second) << want.params[k].first;
    }
    EXPECT_EQ(findMember(want.name), &got);
  }
}

TEST(DispatchTable, NamesAreCaseSensitive) {
  EXPECT_NE(findMember("getMediaID"), nullptr);
  EXPECT_EQ(findMember("GetMediaID"), nullptr);
  EXPECT_EQ(findMember("geterrorNo"), nullptr);
  EXPECT_EQ(findMember(""), nullptr);
  EXPECT_EQ(findMember(std::string("Version\0", 8)), nullptr);
}

}  // namespace
}  // namespace vt::native
