// One connection from a browser: requests in, answers out, one at a time and
// in order, over one control object. Pure: the streams, the registry, the
// modules and the log are handed in.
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
// code of host_errors.h, or -10006 for an origin the policy does not allow.
// "errorNo" is always the connection's errorNo after the request.
#pragma once
#include <optional>
#include <string>

#include "core/control.h"
#include "core/env.h"
#include "host/native/frame.h"

namespace vt::native {

class Session {
 public:
  // configUnreadable: the configuration file is malformed, so neither the
  // key types nor the policy can be known; every request is refused.
  Session(const Env& env, bool configUnreadable)
      : env_(env), control_(env, &caller_), configUnreadable_(configUnreadable) {}

  // The answer to one frame (JSON text, at most kMaxMessageBytes), or
  // nullopt when it had no usable id: the host cannot answer and ends.
  std::optional<std::string> answer(Frame& frame) noexcept;

 private:
  std::optional<std::string> answerRequest(std::string_view body);

  const Env& env_;
  FixedCaller caller_;  // the page of the request being answered
  Control control_;
  bool configUnreadable_;
};

// Why a connection ended.
enum class HostEnd { InputEnded, Unanswerable, Truncated, WriteFailed };

// Reads frames and writes answers until the input ends or cannot be answered.
HostEnd serve(ByteSource& in, ByteSink& out, Session& session) noexcept;

}  // namespace vt::native
