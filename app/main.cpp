// Orlisk's entry point: everything happens in run(). The one exception is
// the updater's trial start of a new version (app/update/program_check.h),
// answered before anything else is touched.
#include <string_view>

#include "app/startup/run.h"
#include "app/update/program_check.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == orlisk::kUpdateProbeArgument) {
    return orlisk::answer_update_probe();
  }
  return orlisk::run(argc, argv);
}
