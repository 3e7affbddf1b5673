// The requests a page sends most, as the wire messages the extension writes for
// the native messaging host (one origin the host's policy allows), and the
// check of an answer.  Shared by the native host benchmark and the Windows
// one under Wine.
#pragma once
#include <string>
#include <vector>

namespace vt::bench {

inline constexpr const char* kHostOrigin = "https://bench.example";

struct HostMessage {
  std::string name;  // the benchmark case it matches
  std::string json;
};

std::vector<HostMessage> hostMessages();

// True when the answer says the member ran and its errorNo is 0: a refused
// or failed request would time an error path.
bool answeredOk(const std::string& answer);

}  // namespace vt::bench
