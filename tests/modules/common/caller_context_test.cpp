// What a module keeps of the control's context: the texts copied, fields
// read only as far as the context's size reaches, anything it cannot read
// taken for a page nobody can name (never local code), and each thread's
// caller its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>

#include "caller_context.h"

namespace vtmod {
namespace {

TEST(CallerContext, WhatIsKeptOfEachContext) {
  const std::string longOrigin = "https://" + std::string(kMaxContextText, 'a') + ".example";
  int window = 0;
  const struct {
    const char* what;
    bool null;  // no context at all
    unsigned int size;
    const char* origin;
    const char* keyTypeName;
    void* ownerWindow;
    bool local;
    const char* keptOrigin;
    const char* keptType;
    bool keptWindow;
  } cases[] = {
      {"a page", false, sizeof(VtCallerContext), "https://bank.example", "Bank key", &window, false,
       "https://bank.example", "Bank key", true},
      {"local code", false, sizeof(VtCallerContext), nullptr, "Bank key", nullptr, true, "", "Bank key", false},
      {"no context", true, 0, nullptr, nullptr, nullptr, true, "", "", false},
      {"a page without a key type name", false, sizeof(VtCallerContext), "https://bank.example", nullptr, nullptr,
       false, "https://bank.example", "", false},
      {"an earlier, shorter context: the origin only", false,
       static_cast<unsigned int>(offsetof(VtCallerContext, keyTypeName)), "https://bank.example", "not read",
       &window, false, "https://bank.example", "", false},
      {"too short for the origin", false, static_cast<unsigned int>(sizeof(unsigned int)), nullptr, nullptr,
       nullptr, false, "", "", false},
      {"a size of zero", false, 0, "https://bank.example", nullptr, nullptr, false, "", "", false},
      {"an origin too long to keep whole", false, sizeof(VtCallerContext), longOrigin.c_str(), "Bank key", nullptr,
       false, "", "", false},
  };
  for (const auto& c : cases) {
    const VtCallerContext context{c.size, c.origin, c.keyTypeName, c.ownerWindow};
    EXPECT_EQ(setCallerContext(c.null ? nullptr : &context), 0) << c.what;
    const Caller& kept = currentCaller();
    EXPECT_EQ(kept.local(), c.local) << c.what;
    EXPECT_EQ(kept.origin.value_or(""), c.keptOrigin) << c.what;
    EXPECT_EQ(kept.keyTypeName, c.keptType) << c.what;
    EXPECT_EQ(kept.ownerWindow != nullptr, c.keptWindow) << c.what;
    EXPECT_EQ(kept.key() == CallerKey::local(), c.local) << c.what;
  }
  setCallerContext(nullptr);
}

TEST(CallerContext, TheTextsAreCopied) {
  std::string origin = "https://bank.example";
  const VtCallerContext context{sizeof(VtCallerContext), origin.c_str(), nullptr, nullptr};
  setCallerContext(&context);
  origin.assign("https://evil.example");
  EXPECT_EQ(currentCaller().origin.value_or(""), "https://bank.example");
  setCallerContext(nullptr);
}

// Two pages served on two threads at once each keep their own caller.
TEST(CallerContext, EachThreadKeepsItsOwnCaller) {
  const VtCallerContext bank{sizeof(VtCallerContext), "https://bank.example", nullptr, nullptr};
  setCallerContext(&bank);
  std::string seenThere = "unset";
  bool localThere = false;
  std::thread other([&] {
    localThere = currentCaller().local();  // never told on this thread
    const VtCallerContext forum{sizeof(VtCallerContext), "https://forum.bank.example", nullptr, nullptr};
    setCallerContext(&forum);
    seenThere = currentCaller().origin.value_or("");
  });
  other.join();
  EXPECT_TRUE(localThere);
  EXPECT_EQ(seenThere, "https://forum.bank.example");
  EXPECT_EQ(currentCaller().origin.value_or(""), "https://bank.example");
  setCallerContext(nullptr);
}

TEST(CallerKey, NoOriginTextNamesLocalCode) {
  for (const char* origin : {"local", "", "page local", "null"}) {
    EXPECT_NE(CallerKey::page(origin), CallerKey::local()) << origin;
    EXPECT_FALSE(CallerKey::page(origin).isLocal()) << origin;
  }
  EXPECT_NE(CallerKey::page("https://a.example"), CallerKey::page("https://b.example"));
  EXPECT_EQ(CallerKey::page("https://a.example"), CallerKey::page("https://a.example"));
}

}  // namespace
}  // namespace vtmod
