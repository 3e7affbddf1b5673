#include "host_messages.h"

#include <cstdio>

#include "bench_texts.h"

namespace vt::bench {
namespace {

std::string jsonText(const std::u16string& s) {
  std::string out = "\"";
  for (char16_t c : s) {  // the texts are ASCII
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::vector<HostMessage> hostMessages() {
  const std::string type = jsonText(kType), sn = jsonText(kSerial);
  const std::vector<std::pair<std::string, std::string>> members = {
      {"GetIDValue", "\"GetIDValue\", \"args\": [" + type + ", " + sn + "]"},
      {"getMediaID", "\"getMediaID\", \"args\": [" + type + "]"},
      {"getAllMediaID/types:1", "\"getAllMediaID\", \"args\": []"},
      {"checkDevice", "\"checkDevice\", \"args\": [" + type + "]"},
      {"CreatePKCS10", "\"CreatePKCS10\", \"args\": [" + jsonText(kRequest) + ", " + type + ", " + sn + "]"},
      {"WritePKCS7/chain:3", "\"WritePKCS7\", \"args\": [" + jsonText(texts().chain3) + ", " + type + ", " + sn + "]"},
      {"getAllCertDN", "\"getAllCertDN\", \"args\": [" + type + ", " + sn + "]"},
      {"GetPubKeySignValue/rsa2048:3",
       "\"GetPubKeySignValue\", \"args\": [" + type + ", 16909060, " + jsonText(joined(3, false)) + ", " + sn + "]"},
      {"GetPubKeySignValue/ec256:1",
       "\"GetPubKeySignValue\", \"args\": [" + type + ", 16909060, " + jsonText(joined(0, true)) + ", " + sn + "]"},
      {"clearAllPinCache/types:1", "\"clearAllPinCache\", \"args\": []"},
  };
  std::vector<HostMessage> out;
  for (const auto& [name, body] : members)
    out.push_back({name, std::string("{\"id\": 1, \"origin\": \"") + kHostOrigin + "\", \"topOrigin\": \"" + kHostOrigin +
                                 "\", \"member\": " + body + "}"});
  return out;
}

bool answeredOk(const std::string& answer) {
  std::string compact;
  for (char c : answer)
    if (c != ' ') compact += c;
  return compact.find("\"ok\":true") != std::string::npos && compact.find("\"errorNo\":0") != std::string::npos;
}

}  // namespace vt::bench
