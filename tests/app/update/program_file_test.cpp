// The files beside the installed program: left-overs of interrupted
// updates, putting the running program back, and the trial start of a new
// one.
#include "app/update/program_file.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/program/manifest.h"
#include "app/update/program_check.h"
#include "app/update/update_check.h"
#include "release_rig.h"
#include "support/env_var.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// The hidden file that a quit or kill during an update download leaves
// beside the program is removed once it is a minute old.
TEST(UpdateLeftovers, FilesOfInterruptedUpdatesGoOnceAMinuteOld) {
  test::TempDir dir;
  const fs::path program = dir.path() / "orlisk";
  write_file(program, "the program");
  // The name pattern is the hidden prefix plus a suffix of six letters or digits, so `abc` (three)
  // and `abcdefg` (seven) must stay although they are 120 s old. The last two rows each break the
  // prefix instead: another program's name, and no leading dot.
  struct Entry {
    const char* name;
    int age_s;
    bool removed;
  } entries[] = {
      {".orlisk.update-a1B2c3", 120, true},
      {".orlisk.update-Zz9Yy8", 3600 * 24, true},
      {".orlisk.update-x0x0x0", 5, false},  // may be an update running now
      {".orlisk.update-abc", 120, false},   // not a name the updater makes
      {".orlisk.update-abcdefg", 120, false},
      {".other.update-a1B2c3", 120, false},
      {"orlisk.update-a1B2c3", 120, false},
  };
  for (const auto& e : entries) {
    write_file(dir.path() / e.name, "partial");
    // The time is set after the write, because writing would stamp the file with the present and
    // make every entry look new. 120 s lies past the one-minute limit and 5 s lies inside it.
    auto when = fs::file_time_type::clock::now() - std::chrono::seconds(e.age_s);
    fs::last_write_time(dir.path() / e.name, when);
  }
  // The name has a valid six-letter suffix and the age is an hour, so being a directory is the
  // only thing that can keep this entry.
  fs::create_directory(dir.path() / ".orlisk.update-dirdir");
  fs::last_write_time(dir.path() / ".orlisk.update-dirdir",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));

  test::LogCapture log;
  remove_update_leftovers(program);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(fs::exists(dir.path() / e.name), !e.removed);
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / ".orlisk.update-dirdir"));
  EXPECT_EQ(read_file(program), "the program");
  // Two log lines match the two rows marked removed; a line for a file that was kept would raise
  // the count.
  EXPECT_EQ(log.matching("removed an interrupted update's file").size(), 2u);
}

TEST(RunningProgram, IsPutBackByteForByte) {
  test::TempDir dir;
  const fs::path target = dir.path() / "orlisk";
  // The target starts as plain text, so the comparison below can only hold if the call really
  // replaced its contents.
  write_file(target, "release notes\n");
  ASSERT_TRUE(restore_running_program(target));
  // On Linux /proc/self/exe opens the executable of the reading process, so the running program
  // here is the test binary itself.
  EXPECT_EQ(read_file(target), read_file("/proc/self/exe"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Any temporary file left by the replacement would show up as a second entry in the folder.
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path(), target);
}

TEST(RunningProgram, ReplaceableWhereAFileCanBeMade) {
  test::TempDir dir;
  const fs::path target = dir.path() / "orlisk";
  write_file(target, "x");
  EXPECT_TRUE(check_replaceable(target));
  // The parent folder `no` was never made, so the error must name that folder rather than the
  // program path in it.
  auto missing = check_replaceable(dir.path() / "no" / "orlisk");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "cannot write in " + (dir.path() / "no").string() + ": No such file or directory");
  // The check may have to create a file to find its answer, and none may remain afterwards.
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path(), target);
}

TEST(ProbeTest, OnlyAProgramAnsweringItsVersionPasses) {
  const std::string release = test::release_program("0.7.27");
  if (release.empty()) GTEST_SKIP() << "the stand-in release program was not built";
  test::TempDir dir;
  auto program = [&](const char* name, std::string_view bytes) {
    fs::path p = dir.path() / name;
    write_file(p, bytes);
    // The execute bit matters for the text file below: with it the kernel gets as far as reading
    // the contents and answers "Exec format error" rather than refusing permission.
    fs::permissions(p, fs::perms(0755));
    return p;
  };
  const fs::path good = program("good", release);
  EXPECT_TRUE(probe_program(good, "0.7.27"));

  // The rows cover a wrong answer, an early exit, no output, a failed start and death by a signal.
  // In "killed" the shell sends signal 9 to its own process, `$$`. Each `why` is only the tail of
  // the message, and the loop adds the common start.
  struct Case {
    const char* name;
    fs::path path;
    std::string version;
    std::string why;
  } cases[] = {
      {"another version", good, "0.7.28", "it answered \"0.7.27\" instead of its version 0.7.28"},
      {"exits at once", "/bin/false", "0.7.27", "it ended with status 1"},
      {"says nothing", "/bin/true", "0.7.27", "it answered \"\" instead of its version 0.7.27"},
      {"not executable", program("text", "release notes\n"), "0.7.27", "Exec format error"},
      {"missing", dir.path() / "none", "0.7.27", "No such file or directory"},
      {"killed", program("killed", "#!/bin/sh\nkill -9 $$\n"), "0.7.27",
       "it was ended by signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = probe_program(c.path, c.version);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "the new program does not start: " + c.why);
  }

  // One that never answers is ended at the limit.
  const fs::path hangs = program("hangs", "#!/bin/sh\nexec sleep 30\n");
  // `exec` turns the shell into `sleep` itself, so there is one process to end and no child that
  // outlives it. The 5 s bound below is far above the 300 ms limit and far below the 30 s sleep,
  // which shows that the probe did not wait for the program to finish.
  auto started = std::chrono::steady_clock::now();
  auto st = probe_program(hangs, "0.7.27", std::chrono::milliseconds(300));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "the new program does not start: no answer within 300 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// What every release built from this code answers, before it touches a
// display, a log or a data folder.
TEST(ProbeTest, TheProgramItselfAnswersWithItsVersion) {
  const fs::path program = ORLISK_BINARY_DIR "/orlisk";
  if (!fs::exists(program)) GTEST_SKIP() << program << " was not built";
  auto manifest = build_manifest();
  ASSERT_TRUE(manifest);
  test::TempDir home;
  test::EnvVar no_display("DISPLAY", std::nullopt);
  // The data folder is pointed at an empty temporary directory, so anything the program writes
  // there during the probe is seen by the last check.
  test::EnvVar data("APPDATA", home.path().string());
  EXPECT_TRUE(probe_program(program, manifest->version));
  EXPECT_TRUE(fs::is_empty(home.path())) << "the probe wrote into the data folder";
}

}  // namespace
}  // namespace orlisk
