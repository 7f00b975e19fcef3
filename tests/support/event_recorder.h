// Records events sent to the pages, for tests of code that reports through
// an event sink: each as its name and its payload's compact JSON text (keys
// in the order they were written), with bounded waits for what a test
// expects next.
//
//   test::EventRecorder events;
//   ModelDownloads downloads(events.sink());
//   ASSERT_TRUE(events.wait_for("model-download-complete"));
//   EXPECT_EQ(events.payloads("model-download-complete")[0], R"({"ok":true,"error":null})");
//
// Thread rule: the sink may be called from any thread; the recorder must
// outlive every thread that still holds its sink (the sink keeps it alive
// by shared reference).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/onboarding/onboarding_events.h"

namespace orlisk::test {

class EventRecorder {
 public:
  using Event = std::pair<std::string, std::string>;  // name, compact JSON

  EventRecorder();

  // A sink that appends to this recorder.
  EventSink sink() const;
  // Every event so far, in the order sent.
  std::vector<Event> events() const;
  // The payloads of the events with that name, in order.
  std::vector<std::string> payloads(std::string_view name) const;
  // The names of every event so far, in order.
  std::vector<std::string> names() const;
  // Waits until `count` events of that name were sent; false after `limit`.
  bool wait_for(std::string_view name, std::size_t count = 1,
                std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

 private:
  struct Shared {
    mutable std::mutex mu;
    std::condition_variable cv;
    std::vector<Event> events;  // guarded by mu
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace orlisk::test
