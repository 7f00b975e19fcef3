// The program's shared parts as the windows see them, for tests on the test desktop:
// a webview App with the real access list and command handler, default
// settings saved to config.json in a temporary folder, an in-memory store,
// no speech router.
//
//   test::ProgramRig rig("tray");
//   test::run_app_test(rig.app, [&](shell::App& a) { ... rig.program->state ... });
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "app/program/program.h"
#include "support/temp_dir.h"

namespace orlisk::test {

struct ProgramRig {
  explicit ProgramRig(std::string_view what);

  TempDir dir;
  std::filesystem::path file = dir.path() / "config.json";
  shell::App app;
  std::shared_ptr<Program> program;
  // When set, saving the settings fails as an unwritable file does.
  bool save_fails = false;
};

}  // namespace orlisk::test
