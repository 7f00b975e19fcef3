#include "app/stt/local/local_stt.h"

#include <whisper.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/log/log.h"
#include "app/models/model_files.h"
#include "app/platform/cpu.h"
#include "app/platform/threads.h"
#include "app/stt/local/local_params.h"
#include "core/transcript_filter.h"
#include "core/unicode.h"

namespace orlisk {

namespace {

namespace fs = std::filesystem;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr std::string_view kTarget = "orlisk_lib::stt::local";
// Why a recognition is refused or stopped once the program ends.
constexpr const char* kEnding = "the program is ending";

struct ContextDeleter {
  void operator()(whisper_context* c) const { whisper_free(c); }
};
struct StateDeleter {
  void operator()(whisper_state* s) const { whisper_free_state(s); }
};

// whisper.cpp says why a call failed only in its log; the callback keeps the
// error lines of the calling thread so the failure can carry them as cause.
thread_local std::string* whisper_errors = nullptr;

void on_whisper_log(ggml_log_level level, const char* text, void*) {
  if (whisper_errors && level == GGML_LOG_LEVEL_ERROR && text) whisper_errors->append(text);
}

void install_whisper_log_once() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set(on_whisper_log, nullptr); });
}

// Collects whisper.cpp's error lines while alive.
class WhisperErrors {
 public:
  WhisperErrors() { whisper_errors = &text_; }
  ~WhisperErrors() { whisper_errors = nullptr; }
  WhisperErrors(const WhisperErrors&) = delete;
  WhisperErrors& operator=(const WhisperErrors&) = delete;
  // The collected lines joined by "; ", or `fallback` when there are none.
  Error cause(std::string fallback) const {
    std::string joined;
    std::string_view rest = text_;
    while (!rest.empty()) {
      std::size_t nl = rest.find('\n');
      std::string_view line = unicode::trim(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      if (line.empty()) continue;
      if (!joined.empty()) joined += "; ";
      joined += line;
    }
    return Error(joined.empty() ? std::move(fallback) : std::move(joined));
  }

 private:
  std::string text_;
};

std::string_view display_name(SttModelSize size) {
  switch (size) {
    case SttModelSize::Tiny: return "Tiny";
    case SttModelSize::Base: return "Base";
    case SttModelSize::Small: return "Small";
    case SttModelSize::Medium: return "Medium";
  }
  return "Tiny";
}

// Process-wide cell: the pause at each check of a run
// (test_set_local_check_pause); 0 in the shipped program.
std::atomic<std::chrono::milliseconds::rep> g_check_pause_ms{0};

// What the abort callbacks read during one run.
// A run's time limit; the end of the program counts as reaching it.
struct Deadline {
  const LocalSttOptions::Clock* clock;
  TimePoint at;
  const std::atomic<bool>* ending;
  bool reached = false;
  bool by_ending = false;
  bool test_paused = false;

  // The test's pause at a check: its length, or less when the program ends
  // meanwhile. The first of a run is logged, so a test knows when the run
  // has reached it.
  void pause_for_test() {
    const auto pause = std::chrono::milliseconds(g_check_pause_ms.load());
    if (pause.count() <= 0 || reached) return;
    if (!std::exchange(test_paused, true)) log::info(kTarget, "local recognition in a test's pause");
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!ending->load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool check() {
    if (reached) return true;
    pause_for_test();
    by_ending = ending->load();
    reached = by_ending || (*clock)() >= at;
    return reached;
  }
};

}  // namespace

struct LocalStt::State {
  // Constant after construction.
  std::shared_ptr<ModelFiles> files;
  LocalSttOptions::Clock clock;
  std::chrono::seconds idle_limit;
  bool avx2 = false;

  // State below is protected by mu (the engine lock).
  std::mutex mu;
  std::condition_variable wake;  // `stopping` was set
  fs::path model_path;
  TimePoint last_used;
  std::shared_ptr<whisper_context> context;  // written through set_context only
  SttConfig config;
  std::uint64_t config_generation = 0;
  bool stopping = false;
  int last_threads = 0;

  // Whether `context` holds a model, readable without mu.
  std::atomic<bool> loaded{false};
  // Set once by end_for_exit; read without mu by running recognitions.
  std::atomic<bool> ending{false};

  // Replaces the context (mu held); the old one is returned so the caller
  // frees it after letting go of mu.
  std::shared_ptr<whisper_context> set_context(std::shared_ptr<whisper_context> next) {
    loaded.store(next != nullptr);
    return std::exchange(context, std::move(next));
  }

  // Drops the context when unused for longer than the limit.
  void idle_check() {
    std::shared_ptr<whisper_context> dropped;
    {
      std::lock_guard lock(mu);
      if (context && clock() - last_used > idle_limit) dropped = set_context(nullptr);
    }
    if (dropped) {
      dropped.reset();
      log::info(kTarget, "whisper model unloaded after idle timeout");
    }
  }

  static void idle_loop(const std::shared_ptr<State>& self, std::chrono::seconds period) {
    for (;;) {
      {
        std::unique_lock lock(self->mu);
        if (self->wake.wait_for(lock, period, [&] { return self->stopping; })) return;
      }
      self->idle_check();
    }
  }
};

LocalStt::LocalStt(SttConfig config, LocalSttOptions options)
    : state_(std::make_shared<State>()), applied_model_(config.model) {
  install_whisper_log_once();
  state_->files = model_files_or_default(std::move(options.files));
  state_->clock = std::move(options.clock);
  state_->idle_limit = options.idle_limit;
  state_->avx2 = options.avx2 ? *options.avx2 : cpu_has_avx2();
  state_->last_used = state_->clock();
  state_->config = config;
  // A missing idle thread only means the model stays loaded.
  (void)spawn_detached("whisper-idle-unload",
                       [state = state_, period = options.idle_period] {
                         State::idle_loop(state, period);
                       });
}

LocalStt::~LocalStt() {
  std::shared_ptr<whisper_context> dropped;
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
    dropped = state_->set_context(nullptr);
  }
  state_->wake.notify_all();
  // The model's memory goes now, not whenever the idle thread wakes up.
  dropped.reset();
}

void LocalStt::set_config(const SttConfig& config) {
  std::lock_guard lock(pending_mu_);
  pending_ = config;
  ++pending_generation_;
}

SttModelSize LocalStt::configured_model() const {
  std::lock_guard lock(pending_mu_);
  return pending_ ? pending_->model : applied_model_;
}

Status LocalStt::ensure_model() {
  // The library is compiled for AVX2: without it the first run would die of
  // an illegal instruction instead of failing.
  if (!state_->avx2) return fail("the local model needs a processor with AVX2");
  std::optional<SttConfig> taken;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(pending_mu_);
    taken = std::exchange(pending_, std::nullopt);
    generation = pending_generation_;
    if (taken) applied_model_ = taken->model;
  }

  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.ending.load()) return fail(kEnding);
  // The generation keeps a configuration taken out earlier from landing
  // after a newer one that another caller applied first.
  if (taken && generation > s.config_generation) {
    if (taken->model != s.config.model) {
      s.set_context(nullptr);
      s.model_path.clear();
      log::info(kTarget, "whisper model switched; context dropped",
                {log::display("model", display_name(taken->model))});
    }
    s.config = *taken;
    s.config_generation = generation;
  }

  std::error_code ec;
  if (s.model_path.empty() || !fs::exists(s.model_path, ec)) {
    auto path = s.files->ensure_model_file(s.config.model);
    if (!path) return fail(std::move(path).error());
    s.model_path = *path;
  }

  if (!s.context) {
    // Paths are bytes; the log takes them with invalid sequences replaced.
    const std::string shown = unicode::from_u32(unicode::to_u32(s.model_path.native()));
    log::info(kTarget, "loading whisper model", {log::display("model", shown)});
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    params.flash_attn = false;
    params.gpu_device = 0;
    params.dtw_token_timestamps = false;
    WhisperErrors errors;
    whisper_context* ctx =
        whisper_init_from_file_with_params_no_state(s.model_path.c_str(), params);
    if (!ctx) {
      return fail(with_context(errors.cause("whisper.cpp could not load " + s.model_path.string()),
                               "failed to load whisper context"));
    }
    s.set_context(std::shared_ptr<whisper_context>(ctx, ContextDeleter{}));
    log::info(kTarget, "whisper model loaded",
              {log::display("system_info", whisper_print_system_info())});
  }
  s.last_used = s.clock();
  return {};
}

Result<Transcript> LocalStt::transcribe_local(std::span<const std::int16_t> samples) {
  if (samples.empty()) return Transcript{"", std::nullopt, TranscriptSource::Local};
  if (state_->ending.load()) return fail(with_context(Error(kEnding), "whisper inference failed"));
  if (auto s = ensure_model(); !s) return fail(std::move(s).error());

  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.ending.load()) return fail(with_context(Error(kEnding), "whisper inference failed"));
  if (!s.context) return fail("whisper context not loaded");
  WhisperErrors errors;
  std::unique_ptr<whisper_state, StateDeleter> run(whisper_init_state(s.context.get()));
  if (!run) {
    return fail(with_context(errors.cause("whisper.cpp could not allocate a run state"),
                             "failed to create whisper state"));
  }

  std::vector<float> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) pcm[i] = static_cast<float>(samples[i]) / 32767.0f;

  const char* env = std::getenv("ORLISK_THREADS");
  const int threads = whisper_thread_count(
      env ? std::optional<std::string_view>(env) : std::nullopt, cpu_core_count());
  s.last_threads = threads;
  Deadline deadline{&s.clock, s.clock() + recognition_budget(samples.size()), &s.ending};

  whisper_full_params params = local_full_params(samples.size(), s.config.language_hint, threads);
  params.abort_callback = [](void* d) { return static_cast<Deadline*>(d)->check(); };
  params.abort_callback_user_data = &deadline;
  // whisper.cpp looks at abort_callback only after a whole encoder pass;
  // this one stops a run whose time is up before its next encoder pass.
  params.encoder_begin_callback = [](whisper_context*, whisper_state*, void* d) {
    return !static_cast<Deadline*>(d)->check();
  };
  params.encoder_begin_callback_user_data = &deadline;

  log::info(kTarget, "running whisper inference", {log::num("audio_samples", samples.size())});
  int rc = whisper_full_with_state(s.context.get(), run.get(), params, pcm.data(),
                                   static_cast<int>(pcm.size()));
  // An encoder-begin refusal ends the run with rc 0; it is still a failure.
  if (deadline.reached) {
    return fail(with_context(Error(deadline.by_ending ? kEnding : "recognition deadline reached"),
                             "whisper inference failed"));
  }
  if (rc != 0) {
    return fail(with_context(errors.cause("whisper_full returned " + std::to_string(rc)),
                             "whisper inference failed"));
  }
  log::info(kTarget, "whisper inference complete");

  std::vector<std::string> texts;
  const int n = whisper_full_n_segments_from_state(run.get());
  for (int i = 0; i < n; ++i) {
    const char* t = whisper_full_get_segment_text_from_state(run.get(), i);
    if (!t) {
      return fail(with_context(Error("segment " + std::to_string(i) + " has no text"),
                               "whisper segment text"));
    }
    if (!unicode::is_valid_utf8(t)) {
      return fail(with_context(Error("segment " + std::to_string(i) + " is not valid UTF-8"),
                               "whisper segment text"));
    }
    texts.emplace_back(t);
  }
  s.last_used = s.clock();
  std::string text = filter_transcript(unicode::trim(join_segments(texts)));
  return Transcript{std::move(text), std::string(language_code(s.config.language_hint)),
                    TranscriptSource::Local};
}

bool LocalStt::model_loaded() const { return state_->loaded.load(); }

bool LocalStt::end_for_exit(std::chrono::milliseconds limit) {
  State& s = *state_;
  s.ending.store(true);
  // A run holds the engine lock throughout and looks at `ending` before
  // each encoder pass and while its computations run.
  const auto from = std::chrono::steady_clock::now();
  const auto until = from + limit;
  for (bool busy = false;; busy = true) {
    if (std::unique_lock lock(s.mu, std::try_to_lock); lock.owns_lock()) {
      // Said only when the engine was at work, so the log shows the stop.
      if (busy) {
        log::info(kTarget, "local engine stopped for exit",
                  {log::num("waited_ms", std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - from)
                                             .count())});
      }
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void LocalStt::test_idle_check() { state_->idle_check(); }

void test_set_local_check_pause(std::chrono::milliseconds pause) {
  g_check_pause_ms = pause.count();
}

int LocalStt::test_last_thread_count() const {
  std::lock_guard lock(state_->mu);
  return state_->last_threads;
}

}  // namespace orlisk
