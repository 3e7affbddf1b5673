#include "host/native/session.h"

#include <new>
#include <utility>
#include <variant>

#include "core/consent.h"
#include "core/error_no.h"
#include "core/messages.h"
#include "core/member_edge.h"
#include "core/origin_policy.h"
#include "host/native/frame_caller.h"
#include "host/native/host_errors.h"
#include "host/native/members.h"
#include "host/native/request.h"
#include "host/native/utf.h"
#include "platform/error_info.h"

namespace vt::native {

namespace {

constexpr const char* kNotAllowed = "The page is not allowed to use this control.";
constexpr const char* kHowToAllow =
    " The person did not allow it, or an administrator turned asking off: an administrator allows a site by "
    "adding it (for example https://bank.example) to the AllowedOrigins value (REG_MULTI_SZ) of "
    "HKLM\\SOFTWARE\\Orvane\\VartokPolicy.";

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json failure(const Json& id, HResult number, const std::string& message) {
  return Json{{"id", id}, {"ok", false}, {"error", {{"number", number}, {"message", message}}}, {"errorNo", errorNo()}};
}

// At most the first 64 bytes of a name the page sent, for a message.
std::string shortName(const std::string& s) {
  if (s.size() <= 64) return s;
  std::size_t n = 64;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // not inside a character
  return s.substr(0, n) + "...";
}

std::string argumentList(const Member& m) {
  std::string s;
  for (const Param& p : m.params) s += (s.empty() ? "" : ", ") + std::string(p.name);
  return s;
}

// The arguments checked and converted, or the refusal.
std::optional<Json> convertArgs(const Json& id, const Member& m, const Json& args, Args& out) {
  if (args.size() != m.params.size()) {
    std::string msg = std::string(m.name) + " takes " + std::to_string(m.params.size()) +
                      (m.params.size() == 1 ? " argument" : " arguments") +
                      (m.params.empty() ? "" : " (" + argumentList(m) + ")") + ", not " + std::to_string(args.size()) +
                      ".";
    return failure(id, kBadArgCount, msg);
  }
  for (std::size_t i = 0; i < m.params.size(); ++i) {
    const Param& p = m.params[i];
    const Json& a = args[i];
    const std::string which = "Argument " + std::to_string(i + 1) + " of " + m.name + " (" + p.name + ")";
    if (p.kind == ParamKind::Text) {
      if (!a.is_string()) return failure(id, kBadArgType, which + " must be a text.");
      SecretWide wide;
      if (!utf8ToUtf16(a.get_ref<const std::string&>(), wide))
        return failure(id, kBadArgType, which + " is not valid UTF-8.");
      out.addText(wide);
    } else {
      const bool fits = a.is_number_unsigned() ? a.get<uint64_t>() <= 0xFFFFFFFFu
                                               : a.is_number_integer() && a.get<int64_t>() >= 0;
      if (!fits) return failure(id, kBadArgType, which + " must be an integer from 0 to 4294967295.");
      out.addNumber(static_cast<uint32_t>(a.get<uint64_t>()));
    }
  }
  return std::nullopt;
}

// The extension's options page: the person's answers listed or one
// withdrawn. {"id", "consent": "list"} gets [{"site", "answer"}];
// {"id", "consent": "revoke", "site": S} gets whether S had one.
Json consentAnswer(const Env& env, const Json& id, const Json& doc) {
  if (!env.consent) return failure(id, kBadRequest, "This host keeps no answers.");
  ConsentStore& store = env.consent->store;
  const Json& action = doc["consent"];
  if (action == "list") {
    std::vector<ConsentEntry> entries;
    if (!store.list(entries))
      return failure(id, kBadRequest, "The answers in " + store.where() + " cannot be read: " + store.lastError());
    Json list = Json::array();
    for (const ConsentEntry& e : entries)
      list.push_back({{"site", e.origin}, {"answer", e.answer == ConsentRecord::Allow ? "allow" : "deny"}});
    return Json{{"id", id}, {"ok", true}, {"value", list}};
  }
  auto site = doc.find("site");
  if (action == "revoke" && site != doc.end() && site->is_string()) {
    const std::optional<std::string> origin = originOf(site->get_ref<const std::string&>());
    if (!origin) return failure(id, kBadRequest, "That names no site.");
    bool found = false;
    if (!store.revoke(*origin, found))
      return failure(id, kBadRequest, "The answer cannot be withdrawn: " + store.lastError());
    return Json{{"id", id}, {"ok", true}, {"value", found}};
  }
  return failure(id, kBadRequest, "The consent request is not \"list\" or \"revoke\" with a \"site\".");
}

}  // namespace

std::optional<std::string> Session::answerRequest(std::string_view body) {
  auto parsed = parseRequest(body);
  if (auto* bad = std::get_if<BadRequest>(&parsed)) {
    if (!bad->id) return std::nullopt;
    return dump(failure(*bad->id, kBadRequest, bad->message));
  }
  Request& r = std::get<Request>(parsed);
  struct Wipe {
    Json& doc;
    ~Wipe() { wipeStrings(doc); }
  } wipe{r.doc};

  if (r.kind == RequestKind::FrameEnded) {
    frames_.forget(*r.frame);
    return dump(Json{{"id", r.id}, {"ok", true}});
  }
  if (r.kind == RequestKind::Admission) {
    // Whether the page may go on: the policy allows it, or (no policy) the
    // person allowed the site or may still be asked at its first call.
    const FrameCaller caller(r);
    Env env = env_;
    env.once = r.frame ? &frames_.allowedOnce(*r.frame) : &connectionOnce_;
    const bool allowed = !configUnreadable_ && mayBeAdmitted(env, caller.pageContext());
    return dump(Json{{"id", r.id}, {"ok", true}, {"allowed", allowed}});
  }
  const FrameScope scope(frames_, r.frame ? &*r.frame : nullptr);
  return answerCall(r);
}

std::string Session::answerCall(Request& r) {
  if (configUnreadable_)
    return dump(failure(r.id, kConfigUnreadable,
                        "The host's configuration cannot be read; an administrator must correct it."));

  // The extension's own options page speaks for the person: its requests
  // have "consent" and no "origin" (the extension puts the frame's origin
  // into every page's request, so no page can send one).
  if (r.doc.contains("consent") && !r.doc.contains("origin")) return dump(consentAnswer(env_, r.id, r.doc));

  // The origins come first: a page that may not use the control learns
  // nothing else, not even errorNo or Version. errorNo takes the refusal, as
  // the COM control's members do, so no earlier status shows through. Both
  // the frame's own origin and the top-level page's must be allowed: an
  // allowed page framed by another site is that site's tool. Without a
  // policy the person is asked here; "Allow once" lasts the frame's life.
  FrameCaller caller(r);
  AllowedOnce& once = r.frame ? frames_.allowedOnce(*r.frame) : connectionOnce_;
  // A control object of this request's own, so that core judges this
  // frame's origins and tells the key's module whom it serves.
  Control control(env_, &caller, &once);
  const Admission admitted = admitWithConsent(control.env(), caller.pageContext());
  if (admitted.code != status::kOk) {
    setErrorNo(status::kPageNotAllowed);
    std::string msg = kNotAllowed;
    if (!admitted.description.empty()) msg = utf16ToUtf8(admitted.description);
    if (!originPolicyConfigured(env_)) msg += kHowToAllow;
    return dump(failure(r.id, status::kPageNotAllowed, msg));
  }

  auto member = r.doc.find("member");
  if (member == r.doc.end() || !member->is_string())
    return dump(failure(r.id, kBadRequest, "The request has no \"member\" text."));
  const Member* m = findMember(member->get_ref<const std::string&>());
  if (!m)
    return dump(failure(r.id, kUnknownMember,
                        "The control has no member \"" + shortName(member->get_ref<const std::string&>()) + "\"."));
  auto args = r.doc.find("args");
  if (args == r.doc.end() || !args->is_array())
    return dump(failure(r.id, kBadRequest, "The request has no \"args\" array."));

  Args converted;
  if (auto refusal = convertArgs(r.id, *m, *args, converted)) return dump(*refusal);

  clearErrorInfo();  // what the member raises, not an older record
  Outcome out = callMember(*m, control, converted);
  Json answer;
  if (out.hr >= 0) {
    answer = Json{{"id", r.id}, {"ok", true}, {"value", std::move(out.value)}, {"errorNo", errorNo()}};
  } else {
    auto info = takeErrorInfo();
    answer = failure(r.id, out.hr, utf16ToUtf8(info ? std::u16string_view(info->description) : messageFor(out.hr)));
  }
  std::string text = dump(answer);
  if (text.size() > kMaxMessageBytes)
    return dump(failure(r.id, kAnswerTooLarge,
                        std::string("The answer of ") + m->name + " is larger than a browser accepts (1 MiB)."));
  return text;
}

std::optional<std::string> Session::answer(WireMessage& message) noexcept {
  std::string_view body(message.body.c_str(), message.body.size());
  try {
    if (message.status == ReadStatus::TooLarge) {
      BadRequest bad = oversizedRequest(body);
      if (!bad.id) return std::nullopt;
      return dump(failure(*bad.id, kBadRequest, bad.message));
    }
    return answerRequest(body);
  } catch (...) {
    // Only allocation fails here: answer with the control's own code for it
    // when the request's id can still be found.
    try {
      if (auto id = leadingId(body)) return dump(failure(*id, status::kNoMemory, "Other error."));
    } catch (...) {
    }
    return std::nullopt;
  }
}

HostEnd serve(ByteSource& in, ByteSink& out, Session& session, const std::function<void()>& beforeEach) noexcept {
  for (;;) {
    try {
      WireMessage message = readWireMessage(in);
      if (message.status == ReadStatus::End) return HostEnd::InputEnded;
      if (message.status == ReadStatus::Truncated) return HostEnd::Truncated;
      if (beforeEach) beforeEach();
      std::optional<std::string> answer = session.answer(message);
      if (!answer) return HostEnd::Unanswerable;
      std::string bytes = encodeWireMessage(*answer);
      if (!out.write(bytes.data(), bytes.size())) return HostEnd::WriteFailed;
    } catch (...) {
      return HostEnd::Unanswerable;  // no memory even for a wire message
    }
  }
}

}  // namespace vt::native
