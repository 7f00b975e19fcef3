/*
 * Builds the window on the calling thread and drives GTK by hand: key events reach it while
 * spin_until or run_worker iterates the main context. on_key appends to keys_ on that same thread,
 * so the list needs no lock. Without a display both widget pointers stay null, and text() then
 * gives an empty string.
 */
#include "support/target_window.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/platform/ui_thread.h"

namespace orlisk::test {
namespace {

gboolean on_key(GtkWidget*, GdkEventKey* ev, gpointer data) {
  auto* keys = static_cast<std::vector<KeyRecord>*>(data);
  const char* name = gdk_keyval_name(ev->keyval);
  keys->push_back({ev->type == GDK_KEY_PRESS, ev->hardware_keycode, name ? name : "?"});
  // FALSE passes the event on; TRUE would keep the key from reaching the entry.
  return FALSE;
}

}  // namespace

TargetWindow::TargetWindow() {
  if (!std::getenv("DISPLAY")) return;
  // The static keeps the first result, so later windows do not initialise GTK again.
  static const bool gtk_ok = gtk_init_check(nullptr, nullptr);
  if (!gtk_ok) return;
  mark_ui_thread();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "orlisk test target");
  gtk_window_set_default_size(GTK_WINDOW(window_), 400, 100);
  entry_ = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window_), entry_);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), &keys_);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key), &keys_);
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(entry_);
  // On a loaded machine the window manager may map the window late or let
  // another window keep the focus for a moment: ask again every second.
  for (int attempt = 0; attempt < 20 && !focused_; ++attempt) {
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
    focused_ = spin_until(
        [this] { return gtk_window_is_active(GTK_WINDOW(window_)) && gtk_widget_has_focus(entry_); },
        std::chrono::seconds(1));
  }
  // Let the window manager finish (it sets _NET_ACTIVE_WINDOW after focus).
  spin_until([] { return false; }, std::chrono::milliseconds(100));
}

TargetWindow::~TargetWindow() {
  if (window_) {
    gtk_widget_destroy(window_);
    spin_until([] { return false; }, std::chrono::milliseconds(50));
  }
  mark_ui_loop_ended();
}

std::string TargetWindow::text() const {
  return entry_ ? gtk_entry_get_text(GTK_ENTRY(entry_)) : "";
}

void TargetWindow::clear_text() {
  if (entry_) gtk_entry_set_text(GTK_ENTRY(entry_), "");
}

std::string TargetWindow::settled_text() {
  std::string last = text();
  // Five equal readings 100 ms apart end the wait; a change at the fourth sets the count back to
  // 0.
  for (int still = 0; still < 5;) {
    spin_until([] { return false; }, std::chrono::milliseconds(100));
    std::string now = text();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

// pred is tried before the clock, so one that already holds succeeds even with a zero timeout.
bool TargetWindow::spin_until(const std::function<bool()>& pred,
                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Sleeps only when no event was ready, so a burst is handled without pauses.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void TargetWindow::run_worker(std::function<void()> fn) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    fn();
    done = true;
    // The loop below blocks for events; without this wakeup it could sleep on after done is set.
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  worker.join();
}

}  // namespace orlisk::test
