#include "app/startup/windows.h"

#include "app/log/log.h"
#include "app/program/logging.h"

namespace orlisk {

WindowSpec window_spec(std::string_view label) {
  if (label == "settings") return {"Орлиск — Настройки", {900, 600}, {640, 480}, true};
  if (label == "history") return {"Орлиск — История", {900, 600}, {640, 480}, true};
  if (label == "onboarding") return {"Орлиск — Добро пожаловать", {520, 680}, {480, 620}, false};
  return {"Орлиск", {900, 600}, {640, 480}, true};
}

Result<shell::Window> build_window(shell::App& app, std::string_view label,
                                   std::string_view route) {
  WindowSpec look = window_spec(label);
  shell::WindowOptions options;
  options.label = std::string(label);
  options.url = "index.html#" + std::string(route);
  options.title = look.title;
  options.inner_size = look.inner_size;
  options.min_inner_size = look.min_inner_size;
  options.resizable = look.resizable;
  // Every button must be within the mouse's reach: on a screen smaller than
  // a window's size (the onboarding window's 680 px on a 1024x600 netbook)
  // the window is cut to the work area and its page scrolls.
  options.fit_work_area = true;
  // The callers show and focus the window themselves.
  options.visible = false;
  return app.create_window(std::move(options));
}

void show_window(shell::App& app, std::string_view label, std::string_view route) {
  if (auto open = app.get_window(label)) {
    // Each step is tried even when an earlier one failed.
    (void)open->show();
    (void)open->unminimize();
    (void)open->set_focus();
    (void)open->emit("navigate", std::string(route));
    return;
  }
  auto built = build_window(app, label, route);
  if (!built) {
    log::error(kLogTarget, "failed to create window",
               {log::display("error", built.error().outermost()),
                log::display("window", label)});
    return;
  }
  (void)built->show();
  (void)built->set_focus();
}

void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
  show_window(app, "settings", "/settings");
}

}  // namespace orlisk
