// The installed program's file and the files the updater keeps beside it.
//
// A new version is written into a hidden file in the program's own folder,
// ".<name>.update-XXXXXX", so that the final rename stays on one file
// system and replaces the program in one step: any reader sees the old file
// or the new one, never a part. A process killed while it downloads leaves
// that file behind; start-up removes such files once they are a minute old
// (a younger one may belong to an update that another instance is running
// right now).
//
//   auto file = UpdateFile::create(target);        // fails: folder not writable
//   Status s = file->write_program(bytes);         // 0755, synced, closed
//   if (s) s = file->install_over(target);         // else the file goes again
//
// Thread rule: plain functions and a move-only owner; any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/posix_file.h"

namespace orlisk {

// A hidden file beside the program (a ReplacementFile, core/posix_file.h),
// removed again when this object goes unless it was installed.
class UpdateFile {
 public:
  // Creates it. Fails with "cannot write in <folder>: <reason>".
  static Result<UpdateFile> create(const std::filesystem::path& target);
  UpdateFile(UpdateFile&& other) noexcept = default;
  UpdateFile& operator=(UpdateFile&&) = delete;

  const std::filesystem::path& path() const { return file_.path(); }

  // Writes `bytes`, makes the file executable (0755), syncs and closes it;
  // once only. Fails naming the step and the file.
  Status write_program(std::string_view bytes);
  // Renames it over `target` and syncs the folder. Fails naming `target`.
  Status install_over(const std::filesystem::path& target);

 private:
  explicit UpdateFile(ReplacementFile file) : file_(std::move(file)) {}
  ReplacementFile file_;
  bool written_ = false;
};

// Whether a rename can replace `target`: a file can be made in its folder,
// a sticky folder does not keep us from replacing another user's file, and
// the file is neither immutable nor append-only. Fails with the reason.
Status check_replaceable(const std::filesystem::path& target);

// Removes the ".<name>.update-XXXXXX" files beside `target` that were last
// changed at least `min_age` ago, and returns their paths. Never fails;
// what cannot be read or removed stays.
std::vector<std::filesystem::path> remove_stale_update_files(
    const std::filesystem::path& target, std::chrono::seconds min_age = std::chrono::minutes(1));

// Puts the program this process runs from back at `target`: its file as it
// was at start, which /proc/self/exe still reads after an update replaced
// it. Fails naming the step.
Status restore_running_program(const std::filesystem::path& target);

}  // namespace orlisk
