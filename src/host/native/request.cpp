#include "host/native/request.h"

#include <vector>

#include <openssl/crypto.h>

namespace vt::native {

namespace {

// The largest integer a page's script holds exactly (2^53 - 1).
constexpr int64_t kMaxSafeInteger = 9007199254740991LL;

bool usableId(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(kMaxSafeInteger);
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    return n >= -kMaxSafeInteger && n <= kMaxSafeInteger;
  }
  return false;
}

BadRequest refuse(Json& doc, const Json& id, std::string message) {
  wipeStrings(doc);
  return BadRequest{id, std::move(message)};
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<Json> leadingId(std::string_view t) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < t.size() && isSpace(t[i])) ++i;
  };
  auto take = [&](std::string_view s) {
    if (t.substr(i, s.size()) != s) return false;
    i += s.size();
    return true;
  };
  skip();
  if (!take("{")) return std::nullopt;
  skip();
  if (!take("\"id\"")) return std::nullopt;
  skip();
  if (!take(":")) return std::nullopt;
  skip();
  std::size_t start = i;
  if (i < t.size() && t[i] == '-') ++i;
  std::size_t digits = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  std::size_t count = i - digits;
  // JSON integers: no leading zero, and short enough to be a safe integer.
  if (count == 0 || count > 16 || (count > 1 && t[digits] == '0')) return std::nullopt;
  skip();
  if (i >= t.size() || (t[i] != ',' && t[i] != '}')) return std::nullopt;
  Json id = Json::parse(t.substr(start, digits + count - start), nullptr, false);
  if (id.is_discarded() || !usableId(id)) return std::nullopt;
  return id;
}

std::variant<Request, BadRequest> parseRequest(std::string_view body) {
  Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded()) return BadRequest{leadingId(body), "The request is not valid UTF-8 JSON."};
  if (!doc.is_object()) {
    wipeStrings(doc);
    return BadRequest{std::nullopt, "The request is not a JSON object."};
  }
  auto id = doc.find("id");
  if (id == doc.end() || !usableId(*id)) {
    wipeStrings(doc);
    return BadRequest{std::nullopt, "The request has no integer \"id\"."};
  }
  Request r;
  r.id = *id;
  auto kind = doc.find("kind");
  if (kind != doc.end()) {
    if (*kind == "admission") r.kind = RequestKind::Admission;
    else if (*kind == "frameEnded") r.kind = RequestKind::FrameEnded;
    else if (*kind != "call") return refuse(doc, r.id, "The request's \"kind\" is none the host knows.");
  }
  auto frame = doc.find("frame");
  if (frame != doc.end()) {
    if (!usableId(*frame) || frame->get<int64_t>() < 0)
      return refuse(doc, r.id, "The request's \"frame\" is not a whole number from 0.");
    r.frame = frame->get<int64_t>();
  } else if (r.kind == RequestKind::FrameEnded) {
    return refuse(doc, r.id, "The request names no \"frame\".");
  }
  auto origin = doc.find("origin");
  if (origin != doc.end() && origin->is_string()) r.origin = origin->get<std::string>();
  auto top = doc.find("topOrigin");
  if (top != doc.end() && top->is_string()) r.topOrigin = top->get<std::string>();
  r.doc = std::move(doc);
  return r;
}

BadRequest oversizedRequest(std::string_view head) {
  return BadRequest{leadingId(head), "The request is larger than 1 MiB."};
}

void wipeStrings(Json& doc) noexcept {
  // Without recursion: a request of 1 MiB may nest half a million deep.
  std::vector<Json*> todo;
  try {
    todo.push_back(&doc);
    while (!todo.empty()) {
      Json* j = todo.back();
      todo.pop_back();
      if (j->is_string()) {
        std::string& s = j->get_ref<std::string&>();
        if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
      } else if (j->is_array() || j->is_object()) {
        for (Json& v : *j) todo.push_back(&v);
      }
    }
  } catch (...) {
    // No room for the list: wipe what can be reached without it.
    if (doc.is_string()) {
      std::string& s = doc.get_ref<std::string&>();
      if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    }
  }
}

}  // namespace vt::native
