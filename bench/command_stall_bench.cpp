// How long the UI thread is held up while the recognition tab asks for the
// status of all four model sizes and for the settings, with a 500 MB file
// in place of the medium model (goal: no stall over 16 ms, one frame).
//
// The UI thread runs a GLib main loop, as the program's does: a 1 ms ticker
// records the longest gap between its runs while the five calls go through
// dispatch_command, and each reply is carried back to the loop as the
// bridge carries it. "cold": the file is new (fresh inode), so the first
// readiness check hashes all of it on its worker; "warm": the file was
// checked before and is not hashed again.
//
// Reported: stall_ms (longest gap of the UI thread), replies_ms (from the
// first call to the last reply on the UI thread).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>

#include "app/commands/command_table.h"
#include "app/db/db.h"
#include "app/platform/ui_thread.h"
#include "app/state/app_state.h"
#include "core/data_dir.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace {

using namespace orlisk;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t kModelBytes = 500ull << 20;

struct Round {
  double stall_ms = 0;
  double replies_ms = 0;
};

// A medium "model" of kModelBytes with a new inode (written, not sparse, so
// reading it costs what a real file does once it has left the page cache).
void make_model_file(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string block(1 << 20, 'm');
  for (std::uintmax_t i = 0; i < kModelBytes / block.size(); ++i) {
    if (::write(fd, block.data(), block.size()) < 0) break;
  }
  ::close(fd);
}

Round run_round(const std::shared_ptr<Program>& program) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  mark_ui_thread();
  struct Tick {
    Clock::time_point last = Clock::now();
    Clock::duration worst{};
    int replies = 0;
    Clock::time_point start;
    Clock::time_point done;
    GMainLoop* loop;
  } tick{.loop = loop};

  guint ticker = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Tick*>(data);
        auto now = Clock::now();
        t->worst = std::max(t->worst, now - t->last);
        t->last = now;
        return G_SOURCE_CONTINUE;
      },
      &tick);

  post_to_ui([&] {
    tick.start = Clock::now();
    auto call = [&](std::string name, nlohmann::json args) {
      shell::CommandCall c{std::move(name), std::move(args), std::nullopt, "settings",
                           "orlisk://app", program->app, {}};
      c.reply = shell::CommandReply(c.name, [&tick](shell::CommandResult) {
        post_to_ui([&tick] {
          if (++tick.replies == 5) {
            tick.done = Clock::now();
            g_main_loop_quit(tick.loop);
          }
        });
      });
      (void)dispatch_command(program, std::move(c));
    };
    for (const char* size : {"tiny", "base", "small", "medium"}) {
      call("model_status_for", {{"size", size}});
    }
    call("get_settings", nlohmann::json::object());
    // The gap the dispatch itself cost counts too.
    auto now = Clock::now();
    tick.worst = std::max(tick.worst, now - tick.last);
    tick.last = now;
  });
  g_main_loop_run(loop);
  g_source_remove(ticker);
  mark_ui_loop_ended();
  g_main_loop_unref(loop);
  using ms = std::chrono::duration<double, std::milli>;
  return {ms(tick.worst).count(), ms(tick.done - tick.start).count()};
}

struct Rig {
  orlisk::test::TempDir dir;
  orlisk::test::EnvVar appdata{"APPDATA", dir.path().string()};
  std::shared_ptr<Program> program = std::make_shared<Program>(shell::App::create({}));
  std::filesystem::path model;

  Rig() {
    std::filesystem::create_directories(data_dir() / "models");
    model = data_dir() / "models" / "ggml-medium-q5_0.bin";
    program->state = std::make_shared<AppState>(default_config(), *Db::open_in_memory(), nullptr,
                                              false);
  }
};

void report(benchmark::State& state, double worst_stall, double worst_replies) {
  state.counters["stall_ms"] = worst_stall;
  state.counters["replies_ms"] = worst_replies;
  state.counters["goal_stall_ms"] = 16;
}

void BM_UiStallModelStatusCold(benchmark::State& state) {
  Rig rig;
  double stall = 0, replies = 0;
  for (auto _ : state) {
    state.PauseTiming();
    make_model_file(rig.model);
    state.ResumeTiming();
    Round r = run_round(rig.program);
    stall = std::max(stall, r.stall_ms);
    replies = std::max(replies, r.replies_ms);
  }
  report(state, stall, replies);
}
BENCHMARK(BM_UiStallModelStatusCold)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_UiStallModelStatusWarm(benchmark::State& state) {
  Rig rig;
  make_model_file(rig.model);
  (void)run_round(rig.program);  // the first check hashes the file
  double stall = 0, replies = 0;
  for (auto _ : state) {
    Round r = run_round(rig.program);
    stall = std::max(stall, r.stall_ms);
    replies = std::max(replies, r.replies_ms);
  }
  report(state, stall, replies);
}
BENCHMARK(BM_UiStallModelStatusWarm)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
