#include "fake_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "codec/hex.h"
#include "own_module.h"

namespace fakekey {

namespace {
void parseLine(const std::string& line, Answer& a) {
  std::size_t pos = line.find(' ');
  while (pos != std::string::npos && pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    if (line.compare(pos, 4, "out=") == 0) {
      std::string text = line.substr(pos + 4);
      a.output.assign(text.begin(), text.end());
      a.haveOutput = true;
      a.text = true;
      return;
    }
    std::size_t end = line.find(' ', pos);
    std::string item = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end;
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    long n = std::strtol(value.c_str(), nullptr, 10);
    if (key == "ret") a.ret = static_cast<int>(n);
    else if (key == "qret") a.qret = static_cast<int>(n);
    else if (key == "need") a.need = n;
    else if (key == "size") a.size = n;
    else if (key == "result") a.result = static_cast<int>(n);
    else if (key == "hex") {
      a.output.clear();
      for (std::size_t i = 0; i + 1 < value.size(); i += 2)
        a.output.push_back(static_cast<unsigned char>(vt::hexDigitValue(static_cast<unsigned char>(value[i])) * 16 +
                                                            vt::hexDigitValue(static_cast<unsigned char>(value[i + 1]))));
      a.haveOutput = true;
      a.text = false;
    }
  }
}

std::string hexOf(const unsigned char* p, long n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (long i = 0; i < n; ++i) {
    s.push_back(kDigits[p[i] >> 4]);
    s.push_back(kDigits[p[i] & 15]);
  }
  return s;
}
}  // namespace

Answer answerFor(const char* exportName, int defaultRet) {
  Answer a;
  a.ret = defaultRet;
  std::ifstream in(vtmod::os::ownModulePath() + ".cfg", std::ios::binary);
  std::string line, chosen;
  const std::size_t n = std::strlen(exportName);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, n, exportName) == 0 && (line.size() == n || line[n] == ' ')) chosen = line;
  }
  if (!chosen.empty()) parseLine(chosen, a);
  return a;
}

CallRecord::CallRecord(const char* exportName) : line_(exportName) {}

CallRecord::~CallRecord() {
  line_ += "\n";
  if (FILE* f = std::fopen((vtmod::os::ownModulePath() + ".calls").c_str(), "ab")) {
    std::fwrite(line_.data(), 1, line_.size(), f);
    std::fclose(f);
  }
}

CallRecord& CallRecord::text(const char* name, const char* value) {
  line_ += std::string(" ") + name + "=" +
           (value ? hexOf(reinterpret_cast<const unsigned char*>(value), static_cast<long>(std::strlen(value)))
                  : std::string("null"));
  return *this;
}

CallRecord& CallRecord::bytes(const char* name, const unsigned char* value, long length) {
  line_ += std::string(" ") + name + "=" + (value ? hexOf(value, length < 0 ? 0 : length) : std::string("null"));
  return *this;
}

CallRecord& CallRecord::counted(const char* name, const char* lengthName, const char* value, int length) {
  return bytes(name, reinterpret_cast<const unsigned char*>(value), length).number(lengthName, length);
}

CallRecord& CallRecord::number(const char* name, long value) {
  line_ += std::string(" ") + name + "=" + std::to_string(value);
  return *this;
}

CallRecord& CallRecord::pointer(const char* name, const void* value) {
  line_ += std::string(" ") + name + "=" + (value ? "buf" : "null");
  return *this;
}

}  // namespace fakekey
