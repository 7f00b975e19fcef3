// This process's own children, and ending them before the process image is
// replaced. A program that executes itself anew (a restart after an update)
// keeps its PID, so children of the old image become children of the new
// one, which knows nothing of them: ones still running keep their memory,
// and ones that end stay zombies until the new image exits. The web views'
// content and network processes are such children.
//
//   end_child_processes(std::chrono::seconds(2));   // just before execv
//
// Thread rule: any thread; end_child_processes blocks for at most its limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace orlisk {

struct ChildProcess {
  pid_t pid = 0;
  bool zombie = false;  // ended, not yet reaped
};

// The children of this process now, read from /proc.
std::vector<ChildProcess> child_processes();

// Waits for the children to end and be reaped (whoever watches them, such
// as GLib's worker for the processes it spawned, reaps them meanwhile),
// calling `pump` (when given) between looks so that their owner can let
// them go; after half of `limit` asks the ones still running to end
// (SIGTERM), at `limit` kills them, and reaps what nobody else did. Returns
// how many children remained to be killed.
int end_child_processes(std::chrono::milliseconds limit,
                        const std::function<void()>& pump = {});

}  // namespace orlisk
