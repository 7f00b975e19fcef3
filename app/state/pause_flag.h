// PauseFlag: whether dictation is paused. Set by the shell's pause controls
// and by the onboarding microphone test; the dictation loop only reads it,
// once per hotkey event and once per pass, never holding it across other
// work.
//
// Thread rule: shared by std::shared_ptr; every call may come from any
// thread and holds the flag's own mutex only for the read or the write.
#pragma once

#include <mutex>

namespace orlisk {

class PauseFlag {
 public:
  explicit PauseFlag(bool paused) : paused_(paused) {}

  bool get() const {
    std::lock_guard lock(mu_);
    return paused_;
  }
  void set(bool paused) {
    std::lock_guard lock(mu_);
    paused_ = paused;
  }

 private:
  mutable std::mutex mu_;
  bool paused_;  // guarded by mu_
};

}  // namespace orlisk
