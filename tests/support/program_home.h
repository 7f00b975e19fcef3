// The data folder of the shipped program when a test starts it on the test
// desktop: APPDATA points at a folder of the test, the settings are written
// there before the start, and the program's logs are read from it after.
//
//   test::TempDir appdata;
//   ASSERT_TRUE(test::save_settings_in(appdata.path(), test::cloud_first_settings(cloud.url(""))));
//   test::Process program({ORLISK_BINARY_DIR "/orlisk"},
//                         test::program_env(appdata.path(), {{"STT_PROXY_TOKEN", "e2e-token"}}));
//   ... test::read_logs(test::logs_in(appdata.path())) ...
//
// or, for a test that dictates into it, started and waited for until its
// hotkey is heard:
//
//   auto program = test::start_listening(ORLISK_BINARY_DIR "/orlisk", appdata.path(), {});
//
// Thread rule: plain functions; save_settings_in sets APPDATA for its call,
// so no other thread may read the environment meanwhile.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/config.h"
#include "support/process.h"

namespace orlisk::test {

// The settings of a user who has finished set-up, with no autostart entry,
// whose recognition goes to the cloud at `cloud_url` first.
AppConfig cloud_first_settings(const std::string& cloud_url);

// Writes `config` as the settings file of the data folder `appdata`, where
// the program reads it; whether that succeeded.
bool save_settings_in(const std::filesystem::path& appdata, const AppConfig& config);

// The environment of a program with the data folder `appdata`: its own
// configuration folder below it (for the autostart entry), logs at info
// without colour; `more` adds entries or replaces these.
std::map<std::string, std::string> program_env(const std::filesystem::path& appdata,
                                               std::map<std::string, std::string> more = {});

// The folder of the program's daily logs in the data folder `appdata`.
std::filesystem::path logs_in(const std::filesystem::path& appdata);

// Starts the program file `program` with program_env(appdata, more) and
// returns it once its log in `appdata` tells of one more keyboard hook
// installed than before the start, so that its hotkey is heard; a test
// failure, with the log, when it does not within about 30 s.
std::unique_ptr<Process> start_listening(const std::string& program,
                                         const std::filesystem::path& appdata,
                                         std::map<std::string, std::string> more);

}  // namespace orlisk::test
