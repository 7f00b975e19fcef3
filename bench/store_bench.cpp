// The store on a file database: one dictation's history insert with its
// prune at a full history (200 entries), and the history window's listing
// of 200 entries. Both should stay under a millisecond. The file lives under
// TMPDIR (or /tmp); point TMPDIR at a disk to include its fsync cost.
#include "app/db/db.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace {

using orlisk::Db;
using orlisk::test::TempDir;

// A file store holding a full history of 200 entries.
std::shared_ptr<Db> full_store(benchmark::State& state, const TempDir& dir) {
  auto db = Db::open_path(dir.path() / "orlisk.db");
  if (!db) {
    state.SkipWithError(db.error().chain().c_str());
    return nullptr;
  }
  for (int i = 0; i < 200; ++i) {
    (void)(*db)->insert_history(std::string("Это запись истории номер ") + std::to_string(i) +
                                    ", достаточно длинная, чтобы быть похожей на диктовку.",
                                "local", std::string("telegram.exe"), true);
  }
  return *db;
}

void BM_InsertAndPruneAt200(benchmark::State& state) {
  TempDir dir;
  std::shared_ptr<Db> db = full_store(state, dir);
  if (!db) return;
  for (auto _ : state) {
    auto s = db->insert_history("Новая диктовка, которая вытесняет самую старую запись.",
                                "cloud", std::string("code.exe"), true);
    if (!s) state.SkipWithError(s.error().chain().c_str());
  }
}
BENCHMARK(BM_InsertAndPruneAt200)->Unit(benchmark::kMicrosecond);

void BM_ListHistory200(benchmark::State& state) {
  TempDir dir;
  std::shared_ptr<Db> db = full_store(state, dir);
  if (!db) return;
  for (auto _ : state) {
    auto listed = db->list_history(200);
    if (!listed || listed->size() != 200) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_ListHistory200)->Unit(benchmark::kMicrosecond);

}  // namespace
