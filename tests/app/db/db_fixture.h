// Shared pieces of the store's tests: a second, plain SQLite connection to a
// store's file (to look at rows and to plant what the store itself never
// writes), a wall clock the test sets, and a store in a temporary directory.
#pragma once

#include "app/db/db.h"
#include "support/temp_dir.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace orlisk::test {

// A plain connection, without any of the store's rules.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& path);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs SQL; fails the test on an error.
  void exec(const std::string& sql);
  // Runs SQL and returns SQLite's error message, or "" on success.
  std::string try_exec(const std::string& sql);
  // Each row as its values joined by "|" (NULL as "NULL").
  std::vector<std::string> rows(const std::string& sql);
  // Every table's declaration and rows (with rowid), in name order.
  std::string dump();

 private:
  sqlite3* conn_ = nullptr;
};

// A wall clock that reads whatever the test set.
struct FakeWall {
  std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
  std::shared_ptr<StoreClock> clock() const {
    auto cell = ms;
    return std::make_shared<StoreClock>([cell] { return cell->load(); });
  }
  void set(std::int64_t value) const { ms->store(value); }
};

// A store file in a fresh temporary directory.
class StoreFile {
 public:
  std::filesystem::path path() const { return dir_.path() / "orlisk.db"; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // Opens the store on the file with the given clock (the process clock by
  // default); fails the test when it cannot.
  std::shared_ptr<Db> open(std::shared_ptr<StoreClock> clock = nullptr);

 private:
  TempDir dir_;
};

}  // namespace orlisk::test
