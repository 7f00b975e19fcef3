#include "app/overlay/overlay_controller.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// An in-memory window with a 1920x1080 monitor at scale 1.0; records what the
// controller asked of it.
struct FakeWindow {
  std::mutex mu;
  bool exists = false;
  int creations = 0;
  bool visible = false;
  PhysicalPoint pos;
  PhysicalSize size;
  PhysicalPoint cursor{0, 0};
  int snapshots = 0;
  std::vector<std::pair<std::string, std::string>> events;

  std::vector<std::pair<std::string, std::string>> events_copy() {
    std::lock_guard l(mu);
    return events;
  }
};

// A mouse that moves when the test says so: wait_for_motion returns once
// per move() or wake().
class FakeMotion : public HoverWait {
 public:
  void wait_for_motion() override {
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return pending_; });
    pending_ = false;
  }
  void wake() override { move(); }
  void move() {
    {
      std::lock_guard l(mu_);
      pending_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool pending_ = false;
};

class FakeHost : public OverlayWindowHost {
 public:
  explicit FakeHost(std::shared_ptr<FakeWindow> w, std::shared_ptr<FakeMotion> motion = nullptr)
      : w_(std::move(w)), motion_(std::move(motion)) {}
  bool window_exists() override {
    std::lock_guard l(w_->mu);
    return w_->exists;
  }
  Status create_window() override {
    std::lock_guard l(w_->mu);
    w_->exists = true;
    w_->creations++;
    w_->size = {220, 78};
    return {};
  }
  Status set_logical_size(LogicalSize s) override {
    std::lock_guard l(w_->mu);
    w_->size = {s.width, s.height};
    return {};
  }
  Result<std::optional<MonitorGeometry>> current_monitor() override {
    return MonitorGeometry{{0, 0}, {1920, 1080}, 1.0};
  }
  Result<PhysicalSize> outer_size() override {
    std::lock_guard l(w_->mu);
    return w_->size;
  }
  Status set_position(PhysicalPoint p) override {
    std::lock_guard l(w_->mu);
    w_->pos = p;
    return {};
  }
  Status show_on_top() override {
    std::lock_guard l(w_->mu);
    w_->visible = true;
    return {};
  }
  OverlayHoverSnapshot hover_snapshot() override {
    std::lock_guard l(w_->mu);
    w_->snapshots++;
    if (!w_->exists) return {};
    return {w_->visible, 1.0, w_->pos, w_->size, w_->cursor};
  }
  std::shared_ptr<HoverWait> hover_wait() override { return motion_; }
  Status emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    std::lock_guard l(w_->mu);
    w_->events.emplace_back(std::string(event), payload.dump());
    return {};
  }

 private:
  std::shared_ptr<FakeWindow> w_;
  std::shared_ptr<FakeMotion> motion_;
};

// Runs the main loop's pending work (the error reset's timer) for `d`, as
// the UI thread does.
void run_loop_for(std::chrono::milliseconds d) {
  for (auto end = std::chrono::steady_clock::now() + d; std::chrono::steady_clock::now() < end;) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
}

template <class Pred>
bool wait_until(Pred pred) {
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       std::chrono::steady_clock::now() < deadline; run_loop_for(5ms)) {
    if (pred()) return true;
  }
  return pred();
}

TEST(OverlayControllerTest, LevelBeforeTheWindowExistsDoesNothing) {
  auto w = std::make_shared<FakeWindow>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w));
  overlay->emit_overlay_level(0.5f);
  EXPECT_FALSE(w->exists);
  EXPECT_TRUE(w->events_copy().empty());
}

TEST(OverlayControllerTest, EachStateChangeResizesPlacesAndReports) {
  auto w = std::make_shared<FakeWindow>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w));
  overlay->set_overlay_state(OverlayState::Busy, 0.0f);
  EXPECT_EQ(w->size, (PhysicalSize{250, 56}));
  EXPECT_EQ(w->pos, (PhysicalPoint{835, 981}));
  overlay->set_overlay_state(OverlayState::Recording, 0.0f);
  overlay->emit_overlay_level(0.25f);
  overlay->refresh_overlay("Ctrl+Win");
  EXPECT_EQ(w->pos, (PhysicalPoint{860, 981}));
  EXPECT_EQ(w->creations, 1);
  EXPECT_TRUE(w->visible);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"overlay-update", R"({"state":"busy","level":0.0})"},
      {"overlay-update", R"({"state":"recording","level":0.0})"},
      {"overlay-level", "0.25"},
      {"overlay-hotkey", "\"Ctrl+Win\""},
  };
  EXPECT_EQ(w->events_copy(), want);
}

TEST(OverlayControllerTest, ErrorResetReturnsToActive) {
  auto w = std::make_shared<FakeWindow>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w));
  overlay->test_set_error_delay(20ms);
  overlay->flash_error();
  ASSERT_TRUE(wait_until([&] { return w->events_copy().size() == 2; }));
  EXPECT_EQ(w->events_copy()[0].second, R"({"state":"error","level":0.0})");
  EXPECT_EQ(w->events_copy()[1].second, R"({"state":"active","level":0.0})");
}

// The reset after an error sets "active" only when nothing newer has been
// shown since the error: a recording that starts within the 2 s stays shown.
TEST(OverlayControllerTest, ErrorResetNeverHidesANewerState) {
  auto w = std::make_shared<FakeWindow>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w));
  overlay->test_set_error_delay(50ms);
  overlay->flash_error();
  std::uint64_t later = overlay->set_state_counted(OverlayState::Recording, 0.0f);
  overlay->reset_after_error(later - 1);  // an older generation: ignored
  ASSERT_TRUE(wait_until([&] { return !overlay->test_reset_pending(); }));  // the real reset ran
  auto events = w->events_copy();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back().second, R"({"state":"recording","level":0.0})");
}

// The reset after an error is one timer of the UI thread's loop: errors in
// a row keep one reset waiting (the last one's), no thread is started (a
// burst of failures leaves no sleeping threads), and a controller that goes
// takes its waiting reset along.
TEST(OverlayControllerTest, ErrorsInARowWaitAsOneTimerThatGoesWithTheController) {
  auto threads = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
  };
  auto w = std::make_shared<FakeWindow>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w, std::make_shared<FakeMotion>()));
  overlay->test_set_error_delay(100ms);
  overlay->flash_error();  // the window and its hover tracker start here
  const int before = threads();
  for (int i = 0; i < 50; ++i) overlay->flash_error();
  EXPECT_EQ(threads(), before);
  EXPECT_TRUE(overlay->test_reset_pending());
  ASSERT_TRUE(wait_until([&] { return !overlay->test_reset_pending(); }));
  run_loop_for(150ms);  // a second reset would have come by now
  auto events = w->events_copy();
  ASSERT_EQ(events.size(), 52u);
  EXPECT_EQ(events[50].second, R"({"state":"error","level":0.0})");
  EXPECT_EQ(events[51].second, R"({"state":"active","level":0.0})");

  overlay->flash_error();
  overlay.reset();
  run_loop_for(150ms);
  events = w->events_copy();
  ASSERT_EQ(events.size(), 53u);
  EXPECT_EQ(events.back().second, R"({"state":"error","level":0.0})");
}

TEST(OverlayControllerTest, HoverIsReportedOnChangesOnly) {
  auto w = std::make_shared<FakeWindow>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w));
  overlay->test_set_hover_interval(2ms);
  {
    std::lock_guard l(w->mu);
    w->cursor = {960, 1000};  // inside the pill of the active window
  }
  overlay->set_overlay_state(OverlayState::Active, 0.0f);
  auto hovers = [&] {
    std::vector<std::string> out;
    for (auto& [e, p] : w->events_copy())
      if (e == "overlay-hover") out.push_back(p);
    return out;
  };
  ASSERT_TRUE(wait_until([&] { return hovers().size() == 1; }));
  std::this_thread::sleep_for(30ms);  // many more polls with the cursor resting inside
  EXPECT_EQ(hovers(), std::vector<std::string>{"true"});
  {
    std::lock_guard l(w->mu);
    w->cursor = {864, 1000};  // one pixel left of the zone
  }
  ASSERT_TRUE(wait_until([&] { return hovers().size() == 2; }));
  EXPECT_EQ(hovers(), (std::vector<std::string>{"true", "false"}));
}

// With a host that hears the mouse, the tracker looks only after a motion
// or a change of the pill (an idle program must not wake every 120 ms), and
// it ends once the controller is gone.
TEST(OverlayControllerTest, HoverFollowsMotionInsteadOfPolling) {
  auto w = std::make_shared<FakeWindow>();
  auto motion = std::make_shared<FakeMotion>();
  auto overlay = OverlayController::create(std::make_unique<FakeHost>(w, motion));
  overlay->test_set_hover_interval(2ms);
  auto snapshots = [&] {
    std::lock_guard l(w->mu);
    return w->snapshots;
  };
  auto hovers = [&] {
    std::vector<std::string> out;
    for (auto& [e, p] : w->events_copy())
      if (e == "overlay-hover") out.push_back(p);
    return out;
  };
  overlay->set_overlay_state(OverlayState::Active, 0.0f);  // wakes the tracker
  ASSERT_TRUE(wait_until([&] { return snapshots() >= 2; }));
  std::this_thread::sleep_for(50ms);  // the mouse rests: no more looks
  const int resting = snapshots();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(snapshots(), resting);
  EXPECT_TRUE(hovers().empty());

  {
    std::lock_guard l(w->mu);
    w->cursor = {960, 1000};  // onto the pill
  }
  motion->move();
  ASSERT_TRUE(wait_until([&] { return hovers().size() == 1; }));
  EXPECT_EQ(hovers(), std::vector<std::string>{"true"});

  // Recording widens the pill; the cursor stays where it is, so no new hover.
  overlay->set_overlay_state(OverlayState::Recording, 0.0f);
  ASSERT_TRUE(wait_until([&] { return snapshots() > resting + 1; }));

  std::weak_ptr<HoverWait> alive = motion;
  motion.reset();
  overlay.reset();  // the tracker is woken, finds the controller gone and ends
  EXPECT_TRUE(wait_until([&] { return alive.expired(); }));
}

}  // namespace
}  // namespace orlisk
