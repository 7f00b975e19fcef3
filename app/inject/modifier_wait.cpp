#include "app/inject/modifier_wait.h"

namespace orlisk {

ModifierWait wait_for_modifiers_up(const HeldModifiersProbe& probe, std::chrono::milliseconds limit,
                                   std::chrono::milliseconds step, const WaitPause& pause) {
  ModifierWait out;
  for (;;) {
    Result<std::vector<std::string>> held = probe();
    if (!held) {
      // A keyboard that cannot be asked is no reason to hold a dictation back.
      out.held.clear();
      out.unknown = std::move(held).error();
      return out;
    }
    out.held = std::move(*held);
    if (out.held.empty() || out.waited >= limit) return out;
    if (!pause(step)) return out;
    out.waited += step;
  }
}

std::string modifier_names(const std::vector<std::string>& held) {
  std::string out;
  for (const std::string& name : held) {
    if (!out.empty()) out += '+';
    out += name;
  }
  return out;
}

}  // namespace orlisk
