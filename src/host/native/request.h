// A request from the extension:
//   {"id": N, "origin": "https://bank.example", "member": "GetIDValue", "args": ["01", "SN-1"]}
// Parsing only finds the id and the origin: the origin is judged before the
// member and its arguments are looked at.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vt::native {

using Json = nlohmann::json;

struct Request {
  Json id;                            // an integer
  std::optional<std::string> origin;  // when the request has an origin text
  Json doc;                           // the whole request object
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
