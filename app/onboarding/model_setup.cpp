#include "app/onboarding/model_setup.h"

#include <array>
#include <mutex>
#include <utility>

#include "app/log/log.h"
#include "app/models/model_files.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "core/models/model_catalog.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::onboarding";
constexpr std::string_view kPreparingHint = "Подготовка модели для распознавания…";
constexpr std::uint64_t kUnsizedStep = 1024 * 1024;

// Passes on a download's reports only when what the page shows changes:
// the phase, the whole percentage, or (without an announced length, when
// the percentage stays 0) another MiB. The core reports once per network
// read, tens of thousands of times for the larger models.
class ProgressRelay {
 public:
  explicit ProgressRelay(const EventSink& emit) : emit_(emit) {}

  void operator()(const DownloadProgress& p) {
    const std::uint64_t step = p.total_bytes == 0 ? p.downloaded_bytes / kUnsizedStep : 0;
    if (sent_ && p.phase == last_.phase && p.percent == last_.percent && step == last_step_) {
      return;
    }
    sent_ = true;
    last_ = p;
    last_step_ = step;
    emit_(kModelDownloadProgressEvent, to_json(p));
  }

 private:
  const EventSink& emit_;
  bool sent_ = false;
  DownloadProgress last_;
  std::uint64_t last_step_ = 0;
};

}  // namespace

struct ModelDownloads::Shared {
  // Constant after construction.
  EventSink emit;
  std::shared_ptr<ModelFiles> files;
  DetachedSpawner spawn;

  // State below is protected by mu.
  std::mutex mu;
  std::array<bool, 4> running{};  // a download or warm-up of that size runs

  void finish(SttModelSize size, const DownloadResult& result) {
    {
      std::lock_guard lock(mu);
      running[static_cast<std::size_t>(size)] = false;
    }
    // Marked free before the page hears of the end, so a retry it sends at
    // once starts afresh.
    emit(kModelDownloadCompleteEvent, to_json(result));
  }
};

namespace {

// Sends the thread's completion whichever way it ends: an unexpected
// internal failure (reported by the thread wrapper) still frees the size
// and tells the page, which would otherwise wait for good.
struct Completion {
  std::shared_ptr<ModelDownloads::Shared> shared;
  SttModelSize size;
  std::optional<DownloadResult> result;

  ~Completion() {
    shared->finish(size, result.value_or(DownloadResult{
                             false, model_download_error("stopped by an internal failure").message}));
  }
};

// Loads the model into the local engine when this processor can run it.
Status warm_up(SttRouter& router) {
  if (!router.has_avx2()) return {};
  return router.local().ensure_model();
}

void run_model_download(Completion& done, const std::shared_ptr<SttRouter>& router) {
  const EventSink& emit = done.shared->emit;
  ProgressRelay relay(emit);
  auto path = done.shared->files->download_model_with_progress(
      done.size, [&relay](const DownloadProgress& p) { relay(p); });
  if (!path) {
    done.result = DownloadResult{false, path.error().outermost()};
    return;
  }
  emit_onboarding_progress(emit, TestPhase::LoadingModel, 0.0f, 0, kPreparingHint);
  if (router) {
    if (Status s = warm_up(*router); !s) {
      log::warn(kTarget, "whisper warmup after download failed",
                {log::display("error", s.error().outermost())});
    }
  }
  done.result = DownloadResult{true, std::nullopt};
}

void run_model_warmup(Completion& done, const std::shared_ptr<SttRouter>& router) {
  // A failed load is the engine's to retry on first use; the file is good.
  if (router) (void)warm_up(*router);
  done.result = DownloadResult{true, std::nullopt};
}

}  // namespace

nlohmann::ordered_json to_json(const ModelStatus& s) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["ready"] = s.ready;
  out["model"] = wire_name(s.model);
  out["filename"] = s.filename;
  return out;
}

nlohmann::ordered_json to_json(const DownloadResult& r) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["ok"] = r.ok;
  out["error"] = r.error ? nlohmann::ordered_json(*r.error) : nlohmann::ordered_json(nullptr);
  return out;
}

ModelStatus get_model_status(AppState& state, ModelFiles& files) {
  // Hashing a large file takes seconds: it runs with no lock held.
  const SttModelSize size = state.settings().stt.model;
  return ModelStatus{files.is_model_ready(size), size,
                     files.model_path(size).filename().string()};
}

ModelDownloads::ModelDownloads(EventSink emit, ModelDownloadOptions options)
    : shared_(std::make_shared<Shared>()) {
  shared_->emit = std::move(emit);
  shared_->files = model_files_or_default(std::move(options.files));
  shared_->spawn = std::move(options.spawn);
}

ModelDownloads::~ModelDownloads() = default;

void ModelDownloads::start_model_download(const std::shared_ptr<AppState>& state) {
  const SttModelSize size = state->settings().stt.model;
  const std::shared_ptr<SttRouter> router = state->router;
  {
    std::lock_guard lock(shared_->mu);
    bool& running = shared_->running[static_cast<std::size_t>(size)];
    if (running) return;  // joined: the running thread reports to every window
    running = true;
  }

  const bool ready = shared_->files->is_model_ready(size);
  auto body = ready ? &run_model_warmup : &run_model_download;
  Status started = shared_->spawn(ready ? "model-warmup" : "model-download",
                                  [shared = shared_, size, router, body] {
                                    Completion done{shared, size, std::nullopt};
                                    body(done, router);
                                  });
  if (started) return;
  log::error(kTarget, "failed to start the model thread",
             {log::display("error", started.error().message)});
  // The file, when intact, is loaded on first use all the same.
  shared_->finish(size, ready ? DownloadResult{true, std::nullopt}
                              : DownloadResult{false, model_download_error(
                                                          "could not start a thread: " +
                                                          started.error().message)
                                                          .message});
}

}  // namespace orlisk
