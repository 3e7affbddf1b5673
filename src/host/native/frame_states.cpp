#include "host/native/frame_states.h"

#include "core/error_no.h"

namespace vt::native {

int32_t FrameStates::errorNoOf(int64_t frame) const {
  auto it = states_.find(frame);
  return it == states_.end() ? 0 : it->second.errorNo;
}

FrameStates::State& FrameStates::entry(int64_t frame) {
  auto it = states_.find(frame);
  if (it == states_.end()) {
    if (states_.size() >= kMaxFrameStates) {
      auto oldest = states_.begin();
      for (auto s = states_.begin(); s != states_.end(); ++s)
        if (s->second.lastUse < oldest->second.lastUse) oldest = s;
      states_.erase(oldest);
    }
    it = states_.try_emplace(frame).first;  // made in place: State holds a mutex
  }
  it->second.lastUse = ++uses_;
  return it->second;
}

void FrameStates::keep(int64_t frame, int32_t errorNo) { entry(frame).errorNo = errorNo; }

AllowedOnce& FrameStates::allowedOnce(int64_t frame) { return entry(frame).once; }

FrameScope::FrameScope(FrameStates& states, const int64_t* frame) : states_(states), framed_(frame != nullptr) {
  if (!framed_) return;
  frame_ = *frame;
  saved_ = errorNo();
  setErrorNo(states_.errorNoOf(frame_));
}

FrameScope::~FrameScope() {
  if (!framed_) return;
  try {
    states_.keep(frame_, errorNo());
  } catch (...) {
    // No room for the frame's entry: it starts again at 0, which shows it
    // nothing of another frame.
  }
  setErrorNo(saved_);
}

}  // namespace vt::native
