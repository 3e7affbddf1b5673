// A request from the extension, one of three kinds:
//   a member call   {"id": N, "frame": F, "origin": "https://bank.example",
//                    "topOrigin": "https://bank.example", "member": "GetIDValue", "args": ["01", "SN-1"]}
//   an admission    {"id": N, "kind": "admission", "origin": ..., "topOrigin": ...}
//                   (may a frame of these origins use the control at all?)
//   a frame's end   {"id": N, "kind": "frameEnded", "frame": F}
// `origin` is the frame's own origin and `topOrigin` the top-level page's,
// both as the browser reported them to the extension; `frame` is the
// extension's number for the frame, whose errorNo the host keeps apart.
// The extension's own options page sends calls with "consent" and no
// "origin" (session.cpp). Parsing only finds the envelope: the origins are
// judged before the member and its arguments are looked at.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vt::native {

using Json = nlohmann::json;

enum class RequestKind { Call, Admission, FrameEnded };

struct Request {
  Json id;                               // an integer
  RequestKind kind = RequestKind::Call;
  std::optional<std::string> origin;     // when the request has an origin text
  std::optional<std::string> topOrigin;  // when it has a topOrigin text
  std::optional<int64_t> frame;          // when it names a frame
  Json doc;                              // the whole request object
};

// A message that is not a usable request. With an id it gets an error answer;
// without one the host cannot answer it and ends.
struct BadRequest {
  std::optional<Json> id;
  std::string message;
};

std::variant<Request, BadRequest> parseRequest(std::string_view body);

// The answer to a message over the size limit, judged by its first bytes.
BadRequest oversizedRequest(std::string_view head);

// The id of a message that does not parse, when it starts the way the
// extension writes every request, {"id": N, ...; nullopt otherwise.
std::optional<Json> leadingId(std::string_view text);

// Overwrites every string in `doc` (arguments may hold a PIN).
void wipeStrings(Json& doc) noexcept;

}  // namespace vt::native
