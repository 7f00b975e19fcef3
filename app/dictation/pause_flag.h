// PauseFlag: whether dictation is paused, as the dictation loop reads it,
// once per hotkey event and once per pass, never holding it across other
// work.
//
// It follows the setting `paused`: every commit of the settings is
// published to it after AppState's lock is gone, with the commit's number,
// and a publish older than the one it already took is dropped, so a tray
// click and a page's set_paused that race still leave the flag at the
// setting of the later commit. The onboarding microphone test holds
// dictation paused on top of that while it runs, and letting go leaves the
// flag at the setting again.
//
//   pause->publish(c.config.paused, c.number);  // after a commit
//   pause->hold(true);  ...  pause->hold(false); // the microphone test
//
// Thread rule: shared by std::shared_ptr; every call may come from any
// thread and holds the flag's own mutex only for the read or the write.
// Never taken while AppState's lock is held.
#pragma once

#include <cstdint>
#include <mutex>

namespace orlisk {

class PauseFlag {
 public:
  explicit PauseFlag(bool paused) : paused_(paused) {}

  // True while the setting says paused or a hold is on.
  bool get() const {
    std::lock_guard lock(mu_);
    return paused_ || held_;
  }
  // The setting `paused` as commit `number` left it; dropped when a later
  // commit was published already.
  void publish(bool paused, std::uint64_t number) {
    std::lock_guard lock(mu_);
    if (number < published_) return;
    published_ = number;
    paused_ = paused;
  }
  // Holds dictation paused whatever the setting, or lets go.
  void hold(bool held) {
    std::lock_guard lock(mu_);
    held_ = held;
  }
  // Sets the paused value outside the commit order (tests of the engine).
  void set(bool paused) {
    std::lock_guard lock(mu_);
    paused_ = paused;
  }

 private:
  mutable std::mutex mu_;
  // State below is protected by mu_.
  bool paused_;
  bool held_ = false;
  std::uint64_t published_ = 0;
};

}  // namespace orlisk
