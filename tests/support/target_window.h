// A focused GTK window with one text entry, standing in for the application
// that dictation types into. It records every key event it receives.
//
// The calling thread becomes the UI thread (ui_thread.h); run work that
// needs the loop with run_worker, which keeps the GTK loop running here.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace orlisk::test {

struct KeyRecord {
  bool press;
  unsigned keycode;   // hardware (X) keycode
  std::string name;   // keyval name, e.g. "Control_L"
  bool operator==(const KeyRecord&) const = default;
};

class TargetWindow {
 public:
  // Initialises GTK once per process, shows the window and waits up to 20 s
  // for it to take the focus (see focused()).
  TargetWindow();
  ~TargetWindow();
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;

  // Whether a display was there and the window got the focus.
  bool focused() const { return focused_; }
  std::string text() const;
  // Empties the entry (UI thread).
  void clear_text();
  // The entry's text once it has stopped changing for half a second (the
  // loop runs meanwhile): whatever was still on its way has arrived.
  std::string settled_text();
  const std::vector<KeyRecord>& keys() const { return keys_; }

  // Runs fn on a worker thread while the GTK loop runs on this thread;
  // returns when fn has returned. fn must bound its own waits.
  void run_worker(std::function<void()> fn);
  // Runs the GTK loop until pred() holds or the time is up; pred() then.
  bool spin_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

 private:
  GtkWidget* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
  bool focused_ = false;
  std::vector<KeyRecord> keys_;  // UI thread only
};

}  // namespace orlisk::test
