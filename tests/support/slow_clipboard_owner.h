// A clipboard owner that is slow to give its data, as a remote-desktop
// bridge or a busy program can be: it takes the CLIPBOARD selection with
// some targets, lists them at once when asked (TARGETS), and gives each
// target's data only `delay` after the request came, one request at a time
// in arrival order, or never. Data goes whole (no INCR: keep it small).
//
//   test::SlowClipboardOwner owner({{"UTF8_STRING", "текст"}, {"text/html", "<b>т</b>"}},
//                                  std::chrono::milliseconds(400));
//   ASSERT_TRUE(owner.ok());
//
// Thread rule: runs its own X connection on its own thread; the methods may
// be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orlisk::test {

class SlowClipboardOwner {
 public:
  // (target name, data) in the order listed. No delay: never answers.
  SlowClipboardOwner(std::vector<std::pair<std::string, std::string>> targets,
                     std::optional<std::chrono::milliseconds> delay);
  ~SlowClipboardOwner();
  SlowClipboardOwner(const SlowClipboardOwner&) = delete;
  SlowClipboardOwner& operator=(const SlowClipboardOwner&) = delete;

  // Whether the display was there and the clipboard is ours.
  bool ok() const;
  // How many data requests (not TARGETS) came, answered or not.
  int data_requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk::test
