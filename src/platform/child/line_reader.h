// Splits what a child writes into lines.
#pragma once
#include <string>

namespace vt::modcheck {

class LineReader {
 public:
  void add(const char* data, std::size_t n) { pending_.append(data, n); }
  bool next(std::string& line) {
    const std::size_t nl = pending_.find('\n');
    if (nl == std::string::npos) return false;
    line.assign(pending_, 0, nl);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pending_.erase(0, nl + 1);
    return true;
  }
  // At the end: what is left without its newline.
  bool rest(std::string& line) {
    if (pending_.empty()) return false;
    line.swap(pending_);
    pending_.clear();
    return true;
  }

 private:
  std::string pending_;
};

}  // namespace vt::modcheck
