// The model step of first run (and the settings page's download button):
// whether the configured speech model is on disk and intact, and fetching
// it on a thread of its own, then loading it so the first dictation does
// not pay for the load.
//
//   ModelDownloads downloads(emit);
//   ModelStatus s = get_model_status(*state, default_model_files());
//   downloads.start_model_download(state);   // returns at once
//
// A download thread sends, in this order: "model-download-progress" (one
// event each time the whole percentage or the phase changes, so at most
// about a hundred per download; with no announced length, one per MiB),
// once the file is verified one "onboarding-test-progress" with the phase
// "loading_model" while the engine loads it (AVX2 only), then
// "model-download-complete" {ok, error}. A model already intact gets a
// warm-up thread that sends only the completion.
//
// One fetch per size at a time: a start while a download or warm-up of the
// same size runs joins it (its events go to every window) instead of
// starting another. A thread that cannot be started ends as a completion:
// ok false with a "download failed: " text for a download; ok true for a
// warm-up (the file is good, the engine loads it on first use).
//
// Thread rule: start_model_download and get_model_status on the command
// thread; the threads own shared references to all they use, so they may
// outlive the ModelDownloads and the window that asked.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/onboarding/onboarding_events.h"
#include "app/platform/threads.h"
#include "core/config.h"

namespace orlisk {

class AppState;
class ModelFiles;

// The reply of get_model_status.
struct ModelStatus {
  bool ready = false;       // the file exists and its digest is right
  SttModelSize model = SttModelSize::Tiny;
  std::string filename;     // the catalogue's file name of that size
};

// {"ready","model","filename"} in that order; model as its wire name.
nlohmann::ordered_json to_json(const ModelStatus& s);

// The payload of "model-download-complete".
struct DownloadResult {
  bool ok = false;
  std::optional<std::string> error;  // the model error's text when !ok
};

// {"ok","error"}; error is null (never left out) when there is none.
nlohmann::ordered_json to_json(const DownloadResult& r);

// The configured size's status. The file is hashed (memoised by ModelFiles
// while it is unchanged) with no lock held. Never fails.
ModelStatus get_model_status(AppState& state, ModelFiles& files);

struct ModelDownloadOptions {
  // Where model files are checked and fetched; default_model_files() when
  // empty.
  std::shared_ptr<ModelFiles> files;
  DetachedSpawner spawn = spawn_detached;
};

class ModelDownloads {
 public:
  explicit ModelDownloads(EventSink emit, ModelDownloadOptions options = {});
  ~ModelDownloads();
  ModelDownloads(const ModelDownloads&) = delete;
  ModelDownloads& operator=(const ModelDownloads&) = delete;

  // Starts the download, or the warm-up of an intact file, of the size in
  // the settings, or joins one running for that size. Never fails: every
  // outcome arrives as "model-download-complete".
  void start_model_download(const std::shared_ptr<AppState>& state);

  // Implementation details follow.
  struct Shared;

 private:
  const std::shared_ptr<Shared> shared_;
};

}  // namespace orlisk
