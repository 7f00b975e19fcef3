#include "support/private_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib defines Status as a macro; ours is orlisk::Status.
#undef Status

#include <fstream>
#include <memory>

#include "support/app_runner.h"
#include "support/command.h"

namespace orlisk::test {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// Whether an EWMH window manager runs on the display: it names its check
// window on the root window.
bool window_manager_runs(const std::string& display) {
  std::unique_ptr<Display, DisplayCloser> d(XOpenDisplay(display.c_str()));
  if (!d) return false;
  Atom check = XInternAtom(d.get(), "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d.get(), DefaultRootWindow(d.get()), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) != Success) {
    return false;
  }
  XFree(data);
  return type == XA_WINDOW && count == 1;
}

}  // namespace

PrivateScreen::PrivateScreen(int width, int height) {
  if (!have_program("Xvfb") || !have_program("openbox")) {
    problem_ = "Xvfb and openbox are needed";
    return;
  }
  // Xvfb picks a free display itself and writes its number to fd 3 once it
  // accepts connections.
  const std::filesystem::path number = work_.path() / "display";
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"/bin/sh", "-c",
                               "exec Xvfb -displayfd 3 -screen 0 " + screen +
                                   " -nolisten tcp -noreset 3>" + shell_quote(number.string())},
      std::map<std::string, std::string>{});
  std::string n;
  if (!wait_until([&] {
        std::ifstream in(number);
        return static_cast<bool>(in >> n);
      })) {
    problem_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + n;
  window_manager_ = std::make_unique<Process>(
      std::vector<std::string>{"/bin/sh", "-c", "exec openbox --sm-disable"},
      std::map<std::string, std::string>{{"DISPLAY", display_}});
  if (!wait_until([&] { return window_manager_runs(display_); })) {
    problem_ = "openbox did not start on " + display_;
  }
}

PrivateScreen::~PrivateScreen() {
  // The window manager first, while its display is still there.
  window_manager_.reset();
  server_.reset();
}

}  // namespace orlisk::test
