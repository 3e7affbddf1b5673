// One connection's answers: each status family as a page sees it, the
// refusals before any member runs (origin first), and the serving loop.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/error_no.h"
#include "vartok/key_module.h"
#include "host/native/frame_states.h"
#include "host/native/host_errors.h"
#include "host/native/request.h"
#include "host/native/session.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::native {
namespace {

using vt::test::ControlTest;

// A key-type module: GetIDValue gives `id` (or fails), InitCard notes its PIN,
// GetListNum counts keys.
struct Module {
  static inline std::string id;
  static inline int idReturn = 0;
  static inline int reportedSize = -1;
  static inline std::string seenPin;
  static inline int listNum = 0;
  static void reset() {
    id = "\x01\xAB\xFF";
    idReturn = 0;
    reportedSize = -1;
    seenPin.clear();
    listNum = 0;
  }
  static int VT_CDECL getIdValue(const char*, unsigned char* out, int* size) {
    if (!out) {
      *size = static_cast<int>(id.size());
      return idReturn;
    }
    std::memcpy(out, id.data(), id.size());
    *size = reportedSize >= 0 ? reportedSize : static_cast<int>(id.size());
    return 0;
  }
  static int VT_CDECL initCard(const char*, const char* pin, const char*) {
    seenPin = pin;
    return 0;
  }
  static int VT_CDECL getListNum() { return listNum; }
};

constexpr const char* kOrigin = "https://bank.example";

class SessionTest : public ControlTest {
 public:
  void SetUp() override {
    ControlTest::SetUp();
    Module::reset();
    addFakeType(u"KeyA_01", u"c:\\keys\\a.dll")
        .set("GetIDValue", &Module::getIdValue)
        .set("InitCard", &Module::initCard)
        .set("GetListNum", &Module::getListNum);
    setOriginPolicy({u"https://bank.example"});
  }
  void removeOriginPolicy() { registry.deleteTree(Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy"); }
  // The answer to one message body; a null JSON value when there is none.
  Json askRaw(const std::string& body, bool configUnreadable = false) {
    Session session(env, configUnreadable);
    WireMessage f;
    f.status = ReadStatus::Message;
    f.body.append(body.data(), body.size());
    std::optional<std::string> a = session.answer(f);
    if (!a) return Json();
    EXPECT_LE(a->size(), kMaxMessageBytes);
    return Json::parse(*a);
  }
  Json ask(const std::string& member, Json args, const char* origin = kOrigin) {
    Json r = {{"id", 9}, {"member", member}, {"args", std::move(args)}};
    if (origin) r["origin"] = origin;
    r["topOrigin"] = kOrigin;
    return askRaw(r.dump());
  }
};

struct StatusCase {
  const char* name;
  std::function<void(SessionTest&)> arrange;
  const char* member;
  Json args;
  bool ok;
  Json value;           // for ok answers
  HResult number;       // for failures
  const char* message;  // for failures
  int32_t errorNo;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusFamilies : public SessionTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusFamilies, AnswerAsJScriptSeesTheControl) {
  const StatusCase& c = GetParam();
  if (c.arrange) c.arrange(*this);
  setErrorNo(-4);  // an earlier status, which the member must replace
  Json a = ask(c.member, c.args);
  EXPECT_EQ(a["id"], 9);
  EXPECT_EQ(a["ok"], c.ok) << a.dump();
  if (c.ok) {
    EXPECT_EQ(a["value"], c.value);
    EXPECT_FALSE(a.contains("error"));
  } else {
    EXPECT_EQ(a["error"]["number"], c.number);
    EXPECT_EQ(a["error"]["message"], c.message);
    EXPECT_FALSE(a.contains("value"));
  }
  EXPECT_EQ(a["errorNo"], c.errorNo);
  EXPECT_EQ(errorNo(), c.errorNo);
}

const StatusCase kStatusCases[] = {
    {"success_text", nullptr, "GetIDValue", {"01", "SN-1"}, true, "01ABFF", 0, nullptr, 0},
    {"module_code", [](SessionTest&) { Module::idReturn = -200; }, "GetIDValue", {"01", "SN-1"}, false, nullptr,
     -200, "The Pin verifed error.", -200},
    {"positive_module_code_leaves_the_text_unset", [](SessionTest&) { Module::idReturn = 7; }, "GetIDValue",
     {"01", "SN-1"}, true, "", 0, nullptr, 7},
    {"type_not_configured", nullptr, "GetIDValue", {"09", "SN-1"}, false, nullptr, -10002, "Other error.", -10002},
    {"the_call_path_message_of_CreatePKCS10", nullptr, "CreatePKCS10", {"CN=x", "09", "SN-1"}, false, nullptr, -10002,
     "Can not find Registry configure.", -10002},
    {"module_not_loadable", [](SessionTest& t) { t.addKeyType(u"KeyB_02", {u"c:\\keys\\missing.dll"}); },
     "GetIDValue", {"02", "SN-1"}, false, nullptr, -10000, "The system cannot find the file specified.", -10000},
    {"bad_parameter", nullptr, "GetIDValue", {"01", std::string(128, 'x')}, false, nullptr, -10003,
     "The parameter is error.", -10003},
    {"module_size_invalid", [](SessionTest&) { Module::reportedSize = 4; }, "GetIDValue", {"01", "SN-1"}, false,
     nullptr, -10004, "Other error.", -10004},
    {"a_failure_reported_by_errorNo_alone", nullptr, "checkDriver", {"09"}, true, 0, 0, nullptr, -10002},
    {"a_failure_without_error_information",
     [](SessionTest&) {
       Module::listNum = 1;
       setErrorInfo(Guid{}, nullptr, u"an older failure");
     },
     "getAllMediaIDCounts", Json::array(), false, nullptr, -10009, "Other error.", -10009},
    {"a_member_without_a_value", nullptr, "initCardWithMediaID", {"123456", "SN-1", "01"}, true, nullptr, 0, nullptr,
     0},
    {"errorNo", nullptr, "errorNo", Json::array(), true, -4, 0, nullptr, -4},
};
INSTANTIATE_TEST_SUITE_P(Members, StatusFamilies, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, TheArgumentsReachTheModule) {
  EXPECT_EQ(ask("initCardWithMediaID", {"135790", "SN-1", "01"})["ok"], true);
  EXPECT_EQ(Module::seenPin, "135790");
}

struct RefusalCase {
  const char* name;
  const char* member;
  Json args;
  HResult number;
  const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public SessionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, HaveTheirOwnCodeAndMessageAndCallNothing) {
  const RefusalCase& c = GetParam();
  setErrorNo(-4);
  Json a = ask(c.member, c.args);
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"]["number"], c.number) << a.dump();
  EXPECT_EQ(a["error"]["message"], c.message);
  EXPECT_EQ(a["errorNo"], -4) << "a refused request leaves errorNo";
  EXPECT_EQ(modules.loads(), 0);
}

const RefusalCase kRefusals[] = {
    {"unknown_member", "GetMediaID", {"01"}, kUnknownMember, "The control has no member \"GetMediaID\"."},
    {"too_few", "GetIDValue", {"01"}, kBadArgCount, "GetIDValue takes 2 arguments (bstrType, bstrShellNum), not 1."},
    {"too_many", "errorNo", {"01"}, kBadArgCount, "errorNo takes 0 arguments, not 1."},
    {"one_argument", "getMediaID", Json::array(), kBadArgCount, "getMediaID takes 1 argument (bstrType), not 0."},
    {"a_number_for_a_text", "getMediaID", {1}, kBadArgType, "Argument 1 of getMediaID (bstrType) must be a text."},
    {"null_for_a_text", "GetIDValue", {"01", nullptr}, kBadArgType,
     "Argument 2 of GetIDValue (bstrShellNum) must be a text."},
    {"a_text_for_nRandom", "GetPubKeySignValue", {"01", "5", "r", "SN"}, kBadArgType,
     "Argument 2 of GetPubKeySignValue (nRandom) must be an integer from 0 to 4294967295."},
    {"a_negative_nRandom", "GetPubKeySignValue", {"01", -1, "r", "SN"}, kBadArgType,
     "Argument 2 of GetPubKeySignValue (nRandom) must be an integer from 0 to 4294967295."},
    {"nRandom_past_32_bits", "GetPubKeySignValue", {"01", 4294967296ULL, "r", "SN"}, kBadArgType,
     "Argument 2 of GetPubKeySignValue (nRandom) must be an integer from 0 to 4294967295."},
    {"a_fraction_for_nRandom", "GetPubKeySignValue", {"01", 1.5, "r", "SN"}, kBadArgType,
     "Argument 2 of GetPubKeySignValue (nRandom) must be an integer from 0 to 4294967295."},
};
INSTANTIATE_TEST_SUITE_P(Requests, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ALongUnknownNameIsCutInTheMessage) {
  Json a = ask(std::string(100, 'x'), Json::array());
  EXPECT_EQ(a["error"]["message"], "The control has no member \"" + std::string(64, 'x') + "...\".");
}

TEST_F(SessionTest, NRandomTakesTheWholeUnsignedRange) {
  for (Json n : {Json(0), Json(4294967295ULL)}) {
    Json a = ask("GetPubKeySignValue", {"09", n, "r", "SN"});
    EXPECT_EQ(a["error"]["number"], -10002) << n;  // reached the member
  }
}

struct BodyCase {
  const char* name;
  std::string body;
  std::optional<int> id;  // nullopt: no answer, the host ends
  HResult number;
  const char* message;
};
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class MalformedRequests : public SessionTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(MalformedRequests, AreAnsweredByTheirIdOrEndTheHost) {
  const BodyCase& c = GetParam();
  Json a = askRaw(c.body);
  if (!c.id) {
    EXPECT_TRUE(a.is_null()) << a.dump();
    return;
  }
  EXPECT_EQ(a["id"], *c.id);
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"]["number"], c.number) << a.dump();
  EXPECT_EQ(a["error"]["message"], c.message);
  EXPECT_EQ(modules.loads(), 0);
}

const BodyCase kBodies[] = {
    {"not_json_with_an_id", R"({"id": 3, "origin": "https://bank.example", "member": )", 3, kBadRequest,
     "The request is not valid UTF-8 JSON."},
    {"invalid_utf8_in_a_text", "{\"id\": 4, \"origin\": \"https://bank.example\", \"member\": \"Version\", "
                               "\"args\": [\"\xC0\x80\"]}",
     4, kBadRequest, "The request is not valid UTF-8 JSON."},
    {"an_unpaired_surrogate_escape", R"({"id": 5, "origin": "https://bank.example", "args": ["\ud800"]})", 5,
     kBadRequest, "The request is not valid UTF-8 JSON."},
    {"not_json_without_an_id", "{\"member\": ", std::nullopt, 0, nullptr},
    {"empty", "", std::nullopt, 0, nullptr},
    {"an_array", R"([{"id": 1}])", std::nullopt, 0, nullptr},
    {"a_text", R"("id")", std::nullopt, 0, nullptr},
    {"no_id", R"({"origin": "https://bank.example", "member": "Version", "args": []})", std::nullopt, 0, nullptr},
    {"a_text_id", R"({"id": "1", "origin": "https://bank.example", "member": "Version", "args": []})",
     std::nullopt, 0, nullptr},
    {"a_fraction_id", R"({"id": 1.5, "origin": "https://bank.example", "member": "Version", "args": []})",
     std::nullopt, 0, nullptr},
    {"no_member", R"({"id": 6, "origin": "https://bank.example", "topOrigin": "https://bank.example", "args": []})", 6, kBadRequest,
     "The request has no \"member\" text."},
    {"a_number_member", R"({"id": 7, "origin": "https://bank.example", "topOrigin": "https://bank.example", "member": 4, "args": []})", 7, kBadRequest,
     "The request has no \"member\" text."},
    {"no_args", R"({"id": 8, "origin": "https://bank.example", "topOrigin": "https://bank.example", "member": "Version"})", 8, kBadRequest,
     "The request has no \"args\" array."},
    {"args_an_object", R"({"id": 9, "origin": "https://bank.example", "topOrigin": "https://bank.example", "member": "Version", "args": {}})", 9,
     kBadRequest, "The request has no \"args\" array."},
};
INSTANTIATE_TEST_SUITE_P(Bodies, MalformedRequests, ::testing::ValuesIn(kBodies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, TheOriginIsJudgedBeforeAnythingElse) {
  removeOriginPolicy();
  const char* bodies[] = {
      R"({"id": 1, "origin": "https://bank.example", "member": "Version", "args": []})",
      R"({"id": 1, "member": "Version", "args": []})",
      R"({"id": 1, "member": "errorNo", "args": []})",
      R"({"id": 1, "origin": 5, "member": "GetIDValue", "args": ["01", "SN"]})",
      R"({"id": 1})",  // not even a member
  };
  for (const char* body : bodies) {
    setErrorNo(-4);
    Json a = askRaw(body);
    EXPECT_EQ(a["ok"], false) << body;
    EXPECT_EQ(a["error"]["number"], -10006) << body;
    const std::string message = a["error"]["message"];
    EXPECT_EQ(message.rfind("The page is not allowed to use this control.", 0), 0u) << message;
    // No policy in this registry: the message tells the administrator what to set.
    EXPECT_NE(message.find("AllowedOrigins"), std::string::npos) << message;
    EXPECT_NE(message.find("HKLM\\SOFTWARE\\Orvane\\VartokPolicy"), std::string::npos) << message;
    EXPECT_EQ(a["errorNo"], -10006) << "no earlier status shows through";
  }
  EXPECT_EQ(modules.loads(), 0);
}

TEST_F(SessionTest, DeeplyNestedRequestsAreHandledWithoutRecursion) {
  const std::size_t depth = 400000;
  std::string nested = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_TRUE(askRaw(nested).is_null()) << "not an object: no answer";
  Json a = askRaw(R"({"id": 3, "origin": "https://bank.example", "topOrigin": "https://bank.example", "member": "errorNo", "args": [)" + nested + "]}");
  EXPECT_EQ(a["error"]["number"], kBadArgCount);
}

struct OriginCase {
  const char* name;
  std::optional<std::string> origin;     // nullopt: the request has none
  std::optional<std::string> topOrigin;  // nullopt: the request has none
  bool allowed;
};
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class OriginPolicy : public SessionTest, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(OriginPolicy, AllowsOnlyFramesWhoseOriginsItBothNames) {
  const OriginCase& c = GetParam();
  setOriginPolicy({u"https://bank.example", u"https://*.branch.example", u"http://127.0.0.1:8080"});
  for (const char* member : {"GetIDValue", "errorNo", "Version"}) {
    setErrorNo(-4);
    Json r = {{"id", 1}, {"member", member}, {"args", std::string(member) == "GetIDValue" ? Json{"01", "SN"} : Json::array()}};
    if (c.origin) r["origin"] = *c.origin;
    if (c.topOrigin) r["topOrigin"] = *c.topOrigin;
    Json a = askRaw(r.dump());
    SCOPED_TRACE(member);
    if (c.allowed) {
      EXPECT_EQ(a["ok"], true) << a.dump();
    } else {
      EXPECT_EQ(a["error"]["number"], -10006) << a.dump();
      // A policy exists: the page gets the control's message alone.
      EXPECT_EQ(a["error"]["message"], "The page is not allowed to use this control.");
      EXPECT_EQ(a["errorNo"], -10006);
    }
  }
  EXPECT_EQ(modules.loads(), c.allowed ? 1 : 0) << "a refused page loads nothing";
}

const char* const kBank = "https://bank.example";
INSTANTIATE_TEST_SUITE_P(
    Origins, OriginPolicy,
    ::testing::Values(OriginCase{"listed", kBank, kBank, true},
                      OriginCase{"a_subdomain_of_a_wildcard", "https://north.branch.example", kBank, true},
                      OriginCase{"loopback_with_its_port", "http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
                      OriginCase{"a_frame_of_one_allowed_origin_in_another", "https://north.branch.example", kBank,
                                 true},
                      OriginCase{"another_site", "https://evil.example", kBank, false},
                      OriginCase{"a_suffix_of_a_listed_site", "https://bank.example.evil.example", kBank, false},
                      OriginCase{"the_apex_of_a_wildcard", "https://branch.example", kBank, false},
                      OriginCase{"another_scheme", "http://bank.example", kBank, false},
                      OriginCase{"another_port", "http://127.0.0.1:8081", kBank, false},
                      OriginCase{"user_information", "https://bank.example@evil.example", kBank, false},
                      OriginCase{"opaque", "null", kBank, false}, OriginCase{"empty", "", kBank, false},
                      OriginCase{"missing", std::nullopt, kBank, false},
                      // An allowed page framed by another site.
                      OriginCase{"an_allowed_frame_in_a_refused_page", kBank, "https://evil.example", false},
                      OriginCase{"an_allowed_frame_in_an_opaque_page", kBank, "null", false},
                      OriginCase{"an_allowed_frame_with_no_top_level_origin", kBank, std::nullopt, false},
                      OriginCase{"a_refused_frame_in_an_allowed_page", "https://evil.example", kBank, false},
                      // Only serialised origins, as the extension writes them: never cut down to one.
                      OriginCase{"a_path", "https://bank.example/enrol", kBank, false},
                      OriginCase{"a_slash", "https://bank.example/", kBank, false},
                      OriginCase{"a_query", "https://bank.example?x=1", kBank, false},
                      OriginCase{"a_fragment", "https://bank.example#top", kBank, false},
                      OriginCase{"the_default_port_written_out", "https://bank.example:443", kBank, false},
                      OriginCase{"capitals", "HTTPS://Bank.Example", kBank, false},
                      OriginCase{"a_top_level_origin_with_a_path", kBank, "https://bank.example/enrol", false},
                      OriginCase{"a_top_level_origin_with_a_fragment", kBank, "https://bank.example#x", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests as the extension sends them for a frame.
Json framed(int id, int64_t frame, const std::string& member, Json args = Json::array()) {
  return Json{{"id", id}, {"frame", frame}, {"origin", kOrigin}, {"topOrigin", kOrigin}, {"member", member},
              {"args", std::move(args)}};
}

TEST_F(SessionTest, EachFrameHasAnErrorNoOfItsOwn) {
  Session session(env, false);
  auto send = [&](const Json& r) {
    WireMessage f;
    f.status = ReadStatus::Message;
    const std::string body = r.dump();
    f.body.append(body.data(), body.size());
    std::optional<std::string> a = session.answer(f);
    return a ? Json::parse(*a) : Json();
  };
  setErrorNo(-4);  // the connection's own, for requests naming no frame
  Json a = send(framed(1, 7, "GetIDValue", {"09", "SN"}));
  EXPECT_EQ(a["errorNo"], -10002);
  EXPECT_EQ(send(framed(2, 8, "errorNo"))["value"], 0) << "a new frame starts at 0, not at another's status";
  EXPECT_EQ(send(framed(3, 8, "GetIDValue", {"01", "SN"}))["errorNo"], 0);
  EXPECT_EQ(send(framed(4, 7, "errorNo"))["value"], -10002) << "frame 7 keeps its own";
  Json unframed = {{"id", 5}, {"origin", kOrigin}, {"topOrigin", kOrigin}, {"member", "errorNo"}, {"args", Json::array()}};
  EXPECT_EQ(send(unframed)["value"], -4) << "and the connection's own is untouched";
  EXPECT_EQ(errorNo(), -4);

  // A refusal is the refused frame's status alone.
  Json refused = framed(6, 9, "getMediaID", {"01"});
  refused["topOrigin"] = "https://evil.example";
  EXPECT_EQ(send(refused)["errorNo"], -10006);
  EXPECT_EQ(send(framed(7, 8, "errorNo"))["value"], 0);

  // A frame that ended is forgotten: a frame of the same number starts anew.
  EXPECT_EQ(send(Json{{"id", 8}, {"kind", "frameEnded"}, {"frame", 7}}), (Json{{"id", 8}, {"ok", true}}));
  EXPECT_EQ(send(framed(9, 7, "errorNo"))["value"], 0);
  EXPECT_EQ(errorNo(), -4);
}

TEST(FrameStatesBound, ForgetsTheFrameUsedLongestAgo) {
  FrameStates states;
  for (int64_t f = 0; f < static_cast<int64_t>(kMaxFrameStates); ++f) states.keep(f, -1000 - static_cast<int32_t>(f));
  states.keep(0, -1);  // frame 0 used again: frame 1 is now the oldest
  states.keep(5000, -5);
  EXPECT_EQ(states.size(), kMaxFrameStates);
  EXPECT_EQ(states.errorNoOf(1), 0) << "forgotten";
  EXPECT_EQ(states.errorNoOf(0), -1);
  EXPECT_EQ(states.errorNoOf(2), -1002);
  EXPECT_EQ(states.errorNoOf(5000), -5);
}

struct AdmissionCase {
  const char* name;
  std::function<void(SessionTest&)> arrange;
  Json origin, topOrigin;
  bool configUnreadable;
  bool allowed;
};
void PrintTo(const AdmissionCase& c, std::ostream* os) { *os << c.name; }

class Admission : public SessionTest, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(Admission, ReadsThePolicyAloneAndTouchesNothing) {
  const AdmissionCase& c = GetParam();
  if (c.arrange) c.arrange(*this);
  setErrorNo(-4);
  Json r = {{"id", 3}, {"kind", "admission"}};
  if (!c.origin.is_null()) r["origin"] = c.origin;
  if (!c.topOrigin.is_null()) r["topOrigin"] = c.topOrigin;
  Json a = askRaw(r.dump(), c.configUnreadable);
  EXPECT_EQ(a, (Json{{"id", 3}, {"ok", true}, {"allowed", c.allowed}}));
  EXPECT_EQ(errorNo(), -4);
  EXPECT_EQ(modules.loads(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, Admission,
    ::testing::Values(
        AdmissionCase{"allowed", nullptr, kBank, kBank, false, true},
        AdmissionCase{"a_refused_top_level_page", nullptr, kBank, "https://evil.example", false, false},
        AdmissionCase{"a_refused_frame", nullptr, "https://evil.example", kBank, false, false},
        AdmissionCase{"no_top_level_origin", nullptr, kBank, nullptr, false, false},
        AdmissionCase{"a_path", nullptr, "https://bank.example/x", kBank, false, false},
        AdmissionCase{"no_policy", [](SessionTest& t) { t.removeOriginPolicy(); }, kBank, kBank, false, false},
        AdmissionCase{"an_unreadable_configuration", nullptr, kBank, kBank, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, RequestsOfAnUnknownShapeAreRefusedByTheirId) {
  for (const char* body : {R"({"id": 4, "kind": "other", "origin": "https://bank.example"})",
                           R"({"id": 4, "kind": 1})", R"({"id": 4, "kind": "frameEnded"})",
                           R"({"id": 4, "frame": -1, "member": "errorNo", "args": []})",
                           R"({"id": 4, "frame": "7", "member": "errorNo", "args": []})"}) {
    Json a = askRaw(body);
    EXPECT_EQ(a["id"], 4) << body;
    EXPECT_EQ(a["error"]["number"], kBadRequest) << body;
  }
}

TEST_F(SessionTest, AnUnreadableConfigurationRefusesEveryRequest) {
  for (const char* member : {"Version", "errorNo", "getAllMediaID"}) {
    Json r = {{"id", 2}, {"origin", kOrigin}, {"topOrigin", kOrigin}, {"member", member}, {"args", Json::array()}};
    Json a = askRaw(r.dump(), true);
    EXPECT_EQ(a["error"]["number"], kConfigUnreadable) << member;
    EXPECT_EQ(a["error"]["message"], "The host's configuration cannot be read; an administrator must correct it.");
  }
  EXPECT_TRUE(askRaw("[]", true).is_null());
  EXPECT_EQ(modules.loads(), 0);
}

TEST_F(SessionTest, AnAnswerOverOneMiBIsRefused) {
  // What the answer holds around the hex text, from a small one.
  const std::size_t envelope = ask("GetIDValue", {"01", "SN-1"}).dump().size() - 6;
  Module::id.assign((kMaxMessageBytes - envelope) / 2, '\x5A');
  ASSERT_GE(envelope + 2 * Module::id.size(), kMaxMessageBytes - 1) << "the largest answer that fits";
  Json a = ask("GetIDValue", {"01", "SN-1"});
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["value"].get<std::string>().size(), 2 * Module::id.size());

  Module::id.push_back('\x5A');
  a = ask("GetIDValue", {"01", "SN-1"});
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"]["number"], kAnswerTooLarge);
  EXPECT_EQ(a["error"]["message"], "The answer of GetIDValue is larger than a browser accepts (1 MiB).");
  EXPECT_EQ(a["errorNo"], 0) << "the member itself succeeded";
}

TEST_F(SessionTest, AnOversizedMessageIsAnsweredByTheIdAtItsStart) {
  Session session(env, false);
  WireMessage f;
  f.status = ReadStatus::TooLarge;
  const std::string head = R"({"id": 77, "origin": "https://bank.example", "member": "WritePKCS7", "a)";
  f.body.append(head.data(), kHeadBytes);
  auto a = session.answer(f);
  ASSERT_TRUE(a);
  Json j = Json::parse(*a);
  EXPECT_EQ(j["id"], 77);
  EXPECT_EQ(j["error"]["number"], kBadRequest);
  EXPECT_EQ(j["error"]["message"], "The request is larger than 1 MiB.");

  WireMessage g;
  g.status = ReadStatus::TooLarge;
  const std::string other(kHeadBytes, 'x');
  g.body.append(other.data(), other.size());
  EXPECT_FALSE(session.answer(g));
}

// Bytes in; answers out, or a sink that fails.
class Bytes : public ByteSource {
 public:
  explicit Bytes(std::string b) : b_(std::move(b)) {}
  std::size_t read(char* buf, std::size_t n) override {
    n = std::min(n, b_.size() - at_);
    std::memcpy(buf, b_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string b_;
  std::size_t at_ = 0;
};
class Sink : public ByteSink {
 public:
  bool fail = false;
  std::string bytes;
  bool write(const char* buf, std::size_t n) override {
    if (fail) return false;
    bytes.append(buf, n);
    return true;
  }
  std::vector<Json> answers() const {
    std::vector<Json> out;
    for (std::size_t i = 0; i + 4 <= bytes.size();) {
      uint32_t n;
      std::memcpy(&n, bytes.data() + i, 4);
      out.push_back(Json::parse(bytes.substr(i + 4, n)));
      i += 4 + n;
    }
    return out;
  }
};

std::string request(int id, const std::string& member, Json args = Json::array()) {
  return encodeWireMessage(
      Json{{"id", id}, {"origin", kOrigin}, {"topOrigin", kOrigin}, {"member", member}, {"args", args}}.dump());
}

TEST_F(SessionTest, ServeAnswersInOrderUntilTheInputEnds) {
  Session session(env, false);
  Bytes in(request(1, "GetIDValue", {"09", "SN"}) + request(2, "errorNo") + request(3, "GetIDValue", {"01", "S"}));
  Sink out;
  EXPECT_EQ(serve(in, out, session), HostEnd::InputEnded);
  std::vector<Json> a = out.answers();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0]["id"], 1);
  EXPECT_EQ(a[1]["value"], -10002) << "errorNo lives as long as the connection";
  EXPECT_EQ(a[2]["value"], "01ABFF");
}

TEST_F(SessionTest, ServeEndsAtAMessageItCannotAnswer) {
  Session session(env, false);
  Bytes in(request(1, "errorNo") + encodeWireMessage("[]") + request(2, "errorNo"));
  Sink out;
  EXPECT_EQ(serve(in, out, session), HostEnd::Unanswerable);
  EXPECT_EQ(out.answers().size(), 1u);

  Bytes cut(request(1, "errorNo") + request(2, "errorNo").substr(0, 10));
  Sink out2;
  EXPECT_EQ(serve(cut, out2, session), HostEnd::Truncated);
  EXPECT_EQ(out2.answers().size(), 1u);

  Bytes more(request(1, "errorNo"));
  Sink broken;
  broken.fail = true;
  EXPECT_EQ(serve(more, broken, session), HostEnd::WriteFailed);
}

}  // namespace
}  // namespace vt::native
