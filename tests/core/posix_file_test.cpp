/*
 * Checks that a file is replaced by writing a temporary one beside it and renaming that over the
 * target. The first tests use the one-call form and look at content, mode and directory listing,
 * both after success and after a forced failure. The last one takes the steps singly: create,
 * write, set the mode, replace.
 */
#include "core/posix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because a directory is listed in no particular order, and the tests compare whole lists.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
  return st.st_mode & 07777;
}

TEST(ReplaceFile, WritesTheFileWholeAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir.path() / "entry.desktop";
  // The mask is fixed so that the modes do not depend on the environment of the test run, and put
  // back afterwards because it belongs to the whole process.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(replace_file(target, "first", 0644).has_value());
  ASSERT_TRUE(replace_file(target, "second, longer", 0600).has_value());
  ::umask(mask);
  EXPECT_EQ(read_file(target), "second, longer");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"entry.desktop"});
  // The new file is a new inode, created with the mode asked for.
  EXPECT_EQ(mode_of(target), 0600u);
}

TEST(ReplaceFile, FailuresLeaveTheTargetAsItWas) {
  struct Case {
    const char* name;
    void (*block)(const fs::path& target);
    int err;
    std::string text;  // with <t> for the target's path
  };
  // Each case puts a directory in the way: at the temporary name, so that it cannot be opened for
  // writing, or at the target itself, so that a file cannot be renamed over it.
  const Case cases[] = {
      {"the temporary file cannot be made",
       [](const fs::path& t) { fs::create_directory(fs::path(t) += ".tmp"); }, EISDIR,
       "create <t>.tmp: Is a directory"},
      {"the rename fails",
       [](const fs::path& t) {
         fs::remove(t);
         fs::create_directories(t / "keep");
       },
       EISDIR, "replace <t>: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path target = dir.path() / "config.json";
    std::ofstream(target) << "old";
    c.block(target);
    // Taken after the obstacle is in place, so the later comparison shows that the failed call
    // removed its own temporary file and nothing else.
    const std::vector<std::string> before = names_in(dir.path());
    const std::string old = fs::is_regular_file(target) ? read_file(target) : "";

    Status s = replace_file(target, "new", 0644);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().kind, c.err);
    std::string text = c.text;
    // The directory differs from run to run, so the real path is filled in only here.
    text.replace(text.find("<t>"), 3, target.string());
    EXPECT_EQ(s.error().message, text);
    EXPECT_EQ(names_in(dir.path()), before);
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(read_file(target), old);
    }
  }
}

TEST(ReplacementFile, UnusedFileIsRemovedAndUsedOneStaysOpenUntilItGoes) {
  test::TempDir dir;
  const fs::path target = dir.path() / "program";
  {
    // The inner block ends the object's life before the directory is checked: without a call to
    // replace, its destructor must delete the file. The X's are filled in place, which keeps the
    // name's length.
    auto unused = ReplacementFile::create_unique(dir.path() / ".program.update-XXXXXX");
    ASSERT_TRUE(unused.has_value());
    const std::string name = unused->path().filename().string();
    EXPECT_EQ(name.size(), std::string(".program.update-XXXXXX").size());
    EXPECT_NE(name, ".program.update-XXXXXX");
    EXPECT_EQ(mode_of(unused->path()), 0600u);
    ASSERT_TRUE(unused->write("abc").has_value());
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));

  auto file = ReplacementFile::create_unique(dir.path() / ".program.update-XXXXXX");
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(file->write("#!/bin/sh\n").has_value());
  // The mode is set before the rename, so the target name never shows the new content with the
  // initial 0600.
  ASSERT_TRUE(file->set_mode(0755).has_value());
  ASSERT_TRUE(file->replace(target).has_value());
  // Still open: a lock its owner holds lasts through the rename.
  EXPECT_GE(file->fd(), 0);
  EXPECT_EQ(read_file(target), "#!/bin/sh\n");
  EXPECT_EQ(mode_of(target), 0755u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"program"});
}

}  // namespace
}  // namespace orlisk
