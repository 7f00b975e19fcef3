// An X screen of a chosen size for one test, beside the test desktop's:
// Xvfb on a display it picks itself, with openbox as its window manager
// (which sets the work area and draws frames). A test points DISPLAY at it
// for what it starts and looks at (EnvVar), so the shared desktop keeps its
// size for the tests that run beside it.
//
//   test::PrivateScreen screen(1024, 600);
//   ASSERT_TRUE(screen.ready()) << screen.problem();
//   test::EnvVar display("DISPLAY", screen.display());
//
// Thread rule: one owner; the screen goes away with the object.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace orlisk::test {

class PrivateScreen {
 public:
  // Starts the server and the window manager and waits (up to about 30 s)
  // until the window manager runs.
  PrivateScreen(int width, int height);
  ~PrivateScreen();
  PrivateScreen(const PrivateScreen&) = delete;
  PrivateScreen& operator=(const PrivateScreen&) = delete;

  bool ready() const { return problem_.empty(); }
  // What went wrong when it is not ready.
  const std::string& problem() const { return problem_; }
  // ":<n>", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  TempDir work_;
  std::unique_ptr<Process> server_;
  std::unique_ptr<Process> window_manager_;
  std::string display_;
  std::string problem_;
};

}  // namespace orlisk::test
