// The restart's last step, after the loop has ended: the program file as it
// was at start is executed anew in this process with the same arguments.
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "app/platform/child_processes.h"
#include "app/shell/app_internals.h"

namespace orlisk::shell {
namespace {

// How long a restart waits for the web views' processes to end.
constexpr std::chrono::milliseconds kChildrenEndLimit{2000};

}  // namespace

int exec_restart(AppInternals& app) {
  // The web views' processes are children of this process: the new image
  // would inherit them unknown, and keep them as zombies until it exits.
  // WebKit lets them go on this thread's main context, which keeps turning
  // meanwhile (the program's own tasks were dropped with the loop); they
  // end within some 100 ms.
  (void)end_child_processes(kChildrenEndLimit, [] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  });
  std::vector<char*> args;
  std::string self = app.program_path.empty() ? "/proc/self/exe" : app.program_path;
  if (app.argv.empty()) app.argv.push_back(self);
  for (auto& a : app.argv) args.push_back(a.data());
  args.push_back(nullptr);
  execv(self.c_str(), args.data());
  // Still here: the file cannot be executed. The hook may put a runnable
  // one back, which gets one more try.
  if (app.restart_failed && app.restart_failed(errno)) execv(self.c_str(), args.data());
  return 1;
}

}  // namespace orlisk::shell
