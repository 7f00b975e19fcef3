#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/dictation/dictation_loop.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/log/log.h"
#include "app/log/log_filter.h"
#include "app/platform/threads.h"
#include "app/platform/ui_thread.h"
#include "support/engine_parts.h"
#include "support/stand_in_pipeline.h"

namespace orlisk {
namespace {

class NullSink : public log::Sink {
 public:
  void write_line(std::string_view) override {}
};

// The process exits (static destructors run) while a detached dictation
// worker is still busy: it logs, posts to the UI thread and reports caught
// failures without pause. Quitting never crashes in the static destructors
// of those process-wide cells: it ends with the exit code.
void exit_while_a_worker_is_busy() {
  log::install_logger(std::make_shared<NullSink>(), *log::Filter::parse("trace"), false);
  set_failure_hook([](const Failure&) {});
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto recognizer = std::make_shared<test::ScriptedRecognizer>();
  recognizer->answer = [entered](auto, auto) -> Result<Transcript> {
    for (;;) {
      entered->store(true);
      log::info("orlisk_lib::dictation", "still recognising", {log::num("n", 1)});
      (void)post_to_ui([] {});
      run_guarded([] { throw std::runtime_error("caught inside the worker"); });
    }
  };
  test::OverlayRecorder overlay;
  auto pipeline = test::make_pipeline({.recognizer = recognizer, .overlay = overlay.controller()});
  std::vector<std::int16_t> tone(16000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 18) % 2 ? 8000 : -8000;
  test_start_recording_worker(pipeline, tone, 1000);
  while (!entered->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(0);
}

TEST(QuitWhileBusyDeathTest, ExitWithABusyWorkerEndsWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EXIT(exit_while_a_worker_is_busy(), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace orlisk
