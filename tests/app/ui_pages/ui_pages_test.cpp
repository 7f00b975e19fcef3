// The pages in the program's own windows on the test desktop: the command
// wrappers through the real dispatcher, a window whose label is granted
// nothing, "navigate" reaching one window, and the overlay drawn in each
// state. With ORLISK_UI_SHOTS=<dir> the overlay snapshots are also saved as
// PNG files there, to be looked at.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "app/dictation/pause_flag.h"
#include "app/overlay/overlay_controller.h"
#include "app/overlay/overlay_layout.h"
#include "app/overlay/overlay_window_shell.h"
#include "app/program/program.h"
#include "app/startup/windows.h"
#include "app/state/app_state.h"
#include "support/app_runner.h"
#include "support/program_rig.h"

namespace orlisk {
namespace {

using test::eval_page;
using test::on_ui;
using test::wait_for_page;
using test::wait_until;

std::string shown_route(shell::Window& w) {
  auto r = w.test_eval("return document.querySelector('.app-shell > .view')?.dataset.route ?? '';");
  return r ? nlohmann::json::parse(*r, nullptr, false).dump() : "";
}

// Calls made through the api module, each answered as {ok, value} or
// {typeof error, error}.
constexpr const char* kApiCalls = R"JS(
  const api = await import('/assets/api.js');
  const out = {};
  const run = async (name, call) => {
    try { out[name] = ['ok', await call()]; } catch (e) { out[name] = [typeof e, e]; }
  };
  await run('pause', () => api.setPaused(true));
  await run('args', () => api.invoke('set_paused', { paused: 'yes' }));
  await run('missing', () => api.invoke('set_paused'));
  await run('unknown', () => api.invoke('no_such_command'));
  return out;
)JS";

TEST(UiPages, CommandWrappersReachTheRealDispatcher) {
  test::ProgramRig rig("ui-pages");
  int code = test::run_app_test(rig.app, [&](shell::App& a) {
    on_ui([&] { show_window(a, "settings", "/settings"); });
    auto w = a.get_window("settings");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w));
    ASSERT_TRUE(wait_until([&] { return shown_route(*w) == "\"/settings\""; })) << shown_route(*w);
    nlohmann::json out = eval_page(*w, kApiCalls);
    EXPECT_EQ(out["pause"], nlohmann::json::array({"ok", nullptr}));
    // Failures arrive as the bare text of the native side.
    ASSERT_EQ(out["args"][0], "string") << out;
    EXPECT_TRUE(out["args"][1].get<std::string>().starts_with("invalid args `paused` for command `set_paused`: "))
        << out["args"];
    EXPECT_EQ(out["missing"],
              nlohmann::json::array({"string", "invalid args `paused` for command `set_paused`: "
                                                "command set_paused missing required key paused"}));
    EXPECT_EQ(out["unknown"], nlohmann::json::array({"string", "Command no_such_command not found"}));
    EXPECT_TRUE(rig.program->pause->get());
  });
  EXPECT_EQ(code, 0);
}

TEST(UiPages, AWindowOfAnotherLabelIsRefusedEveryCommand) {
  test::ProgramRig rig("ui-pages");
  int code = test::run_app_test(rig.app, [&](shell::App& a) {
    Result<shell::Window> w = a.create_window({.label = "stranger", .url = "index.html#/history"});
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w));
    // Its shell keeps the route of the address (the label routes nowhere),
    // though it cannot even follow navigate.
    ASSERT_TRUE(wait_until([&] { return shown_route(*w) == "\"/history\""; })) << shown_route(*w);
    nlohmann::json out = eval_page(*w, kApiCalls);
    EXPECT_EQ(out["pause"], nlohmann::json::array({"string", "Command set_paused not allowed by ACL"}));
    EXPECT_EQ(out["missing"], nlohmann::json::array({"string", "Command set_paused not allowed by ACL"}));
    EXPECT_FALSE(rig.program->pause->get());
  });
  EXPECT_EQ(code, 0);
}

TEST(UiPages, NavigateMovesOnlyTheWindowItIsSentTo) {
  test::ProgramRig rig("ui-pages");
  int code = test::run_app_test(rig.app, [&](shell::App& a) {
    on_ui([&] { show_window(a, "settings", "/settings"); });
    on_ui([&] { show_window(a, "history", "/history"); });
    auto settings = a.get_window("settings");
    auto history = a.get_window("history");
    ASSERT_TRUE(settings && history);
    for (shell::Window* w : {&*settings, &*history}) ASSERT_TRUE(wait_for_page(*w));
    ASSERT_TRUE(wait_until([&] { return shown_route(*history) == "\"/history\""; }));
    ASSERT_TRUE(wait_until([&] { return shown_route(*settings) == "\"/settings\""; }));
    // The shell subscribes once its module has run; send until it follows.
    ASSERT_TRUE(wait_until([&] {
      history->emit("navigate", "/onboarding");
      return shown_route(*history) == "\"/onboarding\"";
    })) << shown_route(*history);
    EXPECT_EQ(eval_page(*history, "return location.hash;"), "#/onboarding");
    EXPECT_EQ(shown_route(*settings), "\"/settings\"");
    // Asked for again, the history window goes back to its route.
    on_ui([&] { show_window(a, "history", "/history"); });
    EXPECT_TRUE(wait_until([&] { return shown_route(*history) == "\"/history\""; }));
    EXPECT_EQ(shown_route(*settings), "\"/settings\"");
  });
  EXPECT_EQ(code, 0);
}

// Saves a snapshot as PNG (ARGB32, as the snapshot holds it).
void save_png(const shell::Snapshot& shot, const std::filesystem::path& file) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, shot.width);
  std::vector<unsigned char> data(static_cast<size_t>(stride) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    std::memcpy(data.data() + static_cast<size_t>(y) * stride, shot.pixels.data() + static_cast<size_t>(y) * shot.width,
                static_cast<size_t>(shot.width) * 4);
  }
  cairo_surface_t* s = cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_ARGB32, shot.width,
                                                           shot.height, stride);
  cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}

TEST(UiPages, OverlayDrawsEveryState) {
  test::ProgramRig rig("ui-pages");
  int code = test::run_app_test(rig.app, [&](shell::App& a) {
    auto overlay = OverlayController::create(make_shell_overlay_host(a));
    overlay->set_overlay_state(OverlayState::Active, 0.0f);
    std::optional<shell::Window> w = a.get_window("overlay");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w));
    ASSERT_TRUE(wait_until([&] {
      return eval_page(*w, "return 'listening' in document.documentElement.dataset;") == true;
    }));
    // The label as set-up sends it.
    overlay->refresh_overlay("Ctrl+Win");
    EXPECT_TRUE(wait_until([&] {
      return eval_page(*w, "return document.getElementById('tooltip').textContent;") ==
             "Зажмите Ctrl+Win — диктовать";
    }));
    // The embedded font, not a system one, draws the texts.
    EXPECT_EQ(eval_page(*w, "await document.fonts.load('600 11px Inter'); return [...document.fonts]"
                       ".map((f) => `${f.family} ${f.weight} ${f.status}`);"),
              nlohmann::json::array({"Inter 600 loaded"}));
    const char* shots = std::getenv("ORLISK_UI_SHOTS");
    if (shots) std::filesystem::create_directories(shots);

    struct Case {
      OverlayState state;
      float level;
      int pill_width, pill_height;
    };
    for (const Case& c : {Case{OverlayState::Active, 0.0f, 64, 6}, Case{OverlayState::Recording, 0.4f, 168, 30},
                          Case{OverlayState::Processing, 0.0f, 168, 30}, Case{OverlayState::Inserting, 0.0f, 168, 30},
                          Case{OverlayState::Busy, 0.0f, 234, 30}, Case{OverlayState::Error, 0.0f, 130, 28}}) {
      std::string name(overlay_state_wire_name(c.state));
      SCOPED_TRACE(name);
      overlay->set_overlay_state(c.state, c.level);
      if (c.state == OverlayState::Recording) overlay->emit_overlay_level(c.level);
      LogicalSize size = overlay_logical_size(c.state);
      EXPECT_TRUE(wait_until([&] {
        return w->inner_size() == PhysicalSize{size.width, size.height};
      }));
      // The pill has grown into its shape and every transition has ended.
      std::string pill = "const r = document.querySelector('.indicator__body').getBoundingClientRect();"
                         "return [document.getElementById('indicator').className, Math.round(r.width),"
                         " Math.round(r.height), Math.round(innerHeight - r.bottom),"
                         " document.getAnimations().some((a) => a instanceof CSSTransition &&"
                         " !a.effect.target.classList.contains('spectrum-bar'))];";
      nlohmann::json want = {"indicator indicator--" + name, c.pill_width, c.pill_height, 14, false};
      EXPECT_TRUE(wait_until([&] { return eval_page(*w, pill) == want; }))
          << eval_page(*w, pill)
          << eval_page(*w, "return document.getAnimations().map((a) => [a.constructor.name,"
                          " a.transitionProperty ?? a.animationName, a.effect.target.className,"
                          " a.playState, a.currentTime, a.startTime, document.timeline.currentTime]);");

      Result<shell::Snapshot> shot = w->test_snapshot();
      ASSERT_TRUE(shot) << shot.error().message;
      EXPECT_EQ(shot->width, size.width);
      EXPECT_EQ(shot->height, size.height);
      // Something is drawn: pixels that are neither transparent nor all one colour.
      size_t opaque = 0;
      std::set<std::uint32_t> colours;
      for (std::uint32_t p : shot->pixels) {
        if ((p >> 24) > 0x40) ++opaque;
        colours.insert(p);
      }
      EXPECT_GT(opaque, 100u);
      EXPECT_GT(colours.size(), 20u);
      if (shots) save_png(*shot, std::filesystem::path(shots) / ("window-overlay-" + name + ".png"));
    }
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orlisk
