// What the host keeps for each frame it serves: the frame's errorNo, which
// no other frame may see or change, and the sites its person allowed once
// (which last the frame's life). One host serves every frame of the
// browser, so the control's single errorNo is swapped in for each request
// and kept apart afterwards. A frame that is gone is forgotten; the number
// of frames kept is bounded, and the frame used longest ago is forgotten
// first (its errorNo starts again at 0, as in a new control).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "core/consent.h"

namespace vt::native {

inline constexpr std::size_t kMaxFrameStates = 1024;

class FrameStates {
 public:
  int32_t errorNoOf(int64_t frame) const;
  void keep(int64_t frame, int32_t errorNo);
  // The frame's own "allowed once" sites (its entry is made when missing).
  AllowedOnce& allowedOnce(int64_t frame);
  void forget(int64_t frame) { states_.erase(frame); }
  std::size_t size() const { return states_.size(); }

 private:
  struct State {
    int32_t errorNo = 0;
    uint64_t lastUse = 0;
    AllowedOnce once;
  };
  State& entry(int64_t frame);
  std::map<int64_t, State> states_;
  uint64_t uses_ = 0;
};

// For one request of `frame` (none: the connection's own errorNo, for
// requests that name no frame): the frame's errorNo is the control's while
// it lives, and the control's is put back after.
class FrameScope {
 public:
  FrameScope(FrameStates& states, const int64_t* frame);
  ~FrameScope();
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  FrameStates& states_;
  bool framed_;
  int64_t frame_ = 0;
  int32_t saved_ = 0;
};

}  // namespace vt::native
