// One connection from a browser: requests in, answers out, one at a time and
// in order. The browser's one host serves every frame that uses the
// control: each call is a control object of its own, judged by that
// frame's origins, with that frame's errorNo (frame_states.h). Pure: the
// streams, the registry, the modules and the log are handed in.
//
// What a page sees, for each outcome of a member (the same as JScript sees
// from the COM control):
//   S_OK or a positive HRESULT  {"id", "ok": true, "value": the [out, retval]
//                               (a text, a number; null for initCard and
//                               initCardWithMediaID; "" or 0 when a positive
//                               status left it unset), "errorNo"}
//   a negative HRESULT          {"id", "ok": false, "error": {"number": the
//                               HRESULT, "message": the error information's
//                               text, or the message table's text when the
//                               member raised none}, "errorNo"}
// Requests the host refuses before any member runs get "ok": false with a
// code of host_errors.h, or -10006 for a page that is not admitted (the
// policy or the person does not allow it) or whose origins are not both
// given exactly. "errorNo" is always the frame's
// errorNo after the request (the connection's own for a request that names
// no frame).
//
// An admission is answered {"id", "ok": true, "allowed": true|false}: whether
// the policy allows both origins or, without one, the person allowed the
// site or may still be asked (nobody is asked here, no key type, no module,
// no errorNo). A frame's end is answered {"id", "ok": true}.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/consent.h"
#include "core/control.h"
#include "core/env.h"
#include "host/native/frame_states.h"
#include "host/native/request.h"
#include "host/native/wire_message.h"

namespace vt::native {

class Session {
 public:
  // configUnreadable: the configuration file is malformed, so neither the
  // key types nor the policy can be known; every request is refused.
  Session(const Env& env, bool configUnreadable) : env_(env), configUnreadable_(configUnreadable) {}

  // The answer to one wire message (JSON text, at most kMaxMessageBytes), or
  // nullopt when it had no usable id: the host cannot answer and ends.
  std::optional<std::string> answer(WireMessage& message) noexcept;

  // The configuration was loaded again (the host follows a changed one).
  void setConfigUnreadable(bool unreadable) { configUnreadable_ = unreadable; }

 private:
  std::optional<std::string> answerRequest(std::string_view body);
  std::string answerCall(Request& r);

  const Env& env_;
  bool configUnreadable_;
  FrameStates frames_;
  AllowedOnce connectionOnce_;  // for requests that name no frame
};

// Why a connection ended.
enum class HostEnd { InputEnded, Unanswerable, Truncated, WriteFailed };

// Reads wire messages and writes answers until the input ends or cannot be
// answered.
// `beforeEach`, when given, runs before each request is answered.
HostEnd serve(ByteSource& in, ByteSink& out, Session& session,
              const std::function<void()>& beforeEach = {}) noexcept;

}  // namespace vt::native
