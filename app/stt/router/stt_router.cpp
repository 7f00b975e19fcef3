/*
 * Runs one recording through the two engines and keeps what the run taught. route_transcription
 * reads the switches, asks one engine, falls back to the other, and writes the memos only just
 * before its last return, so an early return leaves both untouched. remember_quota and
 * cloud_available build their key with the same month_key, so the cloud opens again by itself when
 * the UTC month changes. The setters may run during a recognition, because the switches are
 * atomics and the memos are locked only briefly.
 */
#include "app/stt/router/stt_router.h"

#include <ctime>
#include <cstdio>

#include "app/cloud/cloud_error.h"
#include "app/log/log.h"
#include "app/platform/cpu.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::stt::router";
// Recordings up to this length go to the local engine first.
constexpr std::uint64_t kShortMs = 60000;
// Shorter recordings time the model too coarsely to teach the speed memo.
constexpr std::uint64_t kMinMeasuredMs = 4000;

bool is_quota(const Error& e) { return cloud_error_kind(e) == CloudError::QuotaExceeded; }

}  // namespace

const std::string_view kNoAvx2Message =
    "Локальная модель недоступна на этом процессоре (нужен AVX2, CPU до 2013 г. не "
    "поддерживается). Включите облако в настройках («Режим качества»).";

// avx2_ must read the member options_, since the parameter has been moved from by then. That works
// because the class declares options_ before avx2_, and members are initialised in declaration
// order.
SttRouter::SttRouter(std::shared_ptr<LocalEngine> local, std::shared_ptr<CloudStt> cloud,
                     const SttConfig& stt, RouterOptions options)
    : local_(std::move(local)),
      cloud_(std::move(cloud)),
      options_(std::move(options)),
      avx2_(options_.avx2 ? *options_.avx2 : cpu_has_avx2()),
      strict_offline_(stt.strict_offline),
      quality_mode_(stt.quality_mode),
      model_size_(stt.model) {}

std::string SttRouter::month_key() const {
  auto now = options_.utc_now ? options_.utc_now() : std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 give "2025-03".
  std::snprintf(buf, sizeof buf, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
  return buf;
}

// The key is built before the lock, so a supplied clock never runs under the mutex. An empty memo
// equals no key and blocks nothing. The token lookup comes last, outside the lock.
bool SttRouter::cloud_available() const {
  if (strict_offline_.load()) return false;
  const std::string key = month_key();
  {
    std::lock_guard lock(month_mu_);
    if (exhausted_month_ == key) return false;
  }
  return cloud_->has_personal_credentials();
}

void SttRouter::update_cloud_settings(std::optional<std::string> api_base_url,
                                      std::string cloud_model) {
  cloud_->set_cloud_endpoint(std::move(api_base_url));
  cloud_->set_model(std::move(cloud_model));
}

void SttRouter::apply_stt_config(const SttConfig& stt) {
  local_->set_config(stt);
  model_size_.store(stt.model);
  strict_offline_.store(stt.strict_offline);
  quality_mode_.store(stt.quality_mode);
}

void SttRouter::seed_perf(const PerfRtf& saved) {
  std::lock_guard lock(perf_mu_);
  for (SttModelSize size : kAllSttModelSizes) {
    // A size missing from `saved` keeps its slot, so a speed already measured for it survives the
    // seeding.
    if (saved.at(size)) perf_rtf_.at(size) = saved.at(size);
  }
}

PerfRtf SttRouter::perf_snapshot() const {
  std::lock_guard lock(perf_mu_);
  return perf_rtf_;
}

void SttRouter::remember_quota() {
  const std::string key = month_key();
  bool fresh = false;
  {
    std::lock_guard lock(month_mu_);
    // Compared and set under one lock, so when several calls meet the quota in the same month, one
    // of them writes the warning.
    if (exhausted_month_ != key) {
      exhausted_month_ = key;
      fresh = true;
    }
  }
  if (fresh) {
    log::warn(kTarget, "cloud quota exhausted; routing locally for the rest of the month",
              {log::text("month", key)});
  }
}

void SttRouter::record_speed(std::chrono::nanoseconds elapsed, std::uint64_t duration_ms) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = (elapsed - secs).count();
  const float run = static_cast<float>(secs.count()) + static_cast<float>(nanos) / 1e9f;
  // The caller lets through only recordings of at least kMinMeasuredMs, so the divisor is not
  // zero. A 10 s recording recognised in 2.5 s gives 0.25.
  const float rtf = run / (static_cast<float>(duration_ms) / 1000.0f);
  const SttModelSize size = model_size_.load();
  std::lock_guard lock(perf_mu_);
  std::optional<float>& slot = perf_rtf_.at(size);
  // The first measurement is stored as it is; later ones are blended in. With 0.50 stored, a new
  // 0.20 gives 0.06 + 0.35 = 0.41.
  slot = slot ? 0.3f * rtf + 0.7f * *slot : rtf;
}

Result<Transcript> SttRouter::route_transcription(std::span<const std::int16_t> samples,
                                                  std::uint64_t duration_ms) {
  // This and the next line are read once, so a switch changed during the call does not alter the
  // path chosen here.
  const bool quality = quality_mode_.load();
  const bool avail = cloud_available();
  bool quota = false;
  auto now = [this] {
    return options_.monotonic ? options_.monotonic() : std::chrono::steady_clock::now();
  };

  if (!avail && !avx2_) return fail(std::string(kNoAvx2Message));
  // The limit is inclusive: at 60000 ms the local engine may still go first, at 60001 ms the cloud
  // does.
  if (avail && !(avx2_ && !quality && duration_ms <= kShortMs)) {
    auto first = cloud_->transcribe_cloud(samples);
    if (first) return first;
    if (!avx2_) return first;
    // Only noted here. Writing the memo now would mark the month even if the local engine and the
    // second cloud attempt then failed too.
    quota = is_quota(first.error());
    log::warn(kTarget, "cloud STT unavailable; falling back to local",
              {log::display("error", first.error().outermost())});
  }

  const auto started = now();
  auto local = local_->transcribe_local(samples);
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now() - started);
  Result<Transcript> result = std::move(local);
  bool measured = false;
  if (!result) {
    if (!avail) return result;
    log::warn(kTarget, "local STT failed; trying cloud",
              {log::display("error", result.error().outermost())});
    result = cloud_->transcribe_cloud(samples);
    // Both engines failed: the cloud's error is the answer, and the month
    // is not marked as out of quota by this call.
    if (!result) return result;
  } else {
    measured = true;
    const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // The limit is strict: for 5000 ms of audio, a run of 10000 ms is kept and one of 10001 ms is
    // retried. The local text stays in `result` until the retry succeeds.
    if (avail && static_cast<double>(elapsed_ms) > 2.0 * static_cast<double>(duration_ms)) {
      auto retry = cloud_->transcribe_cloud(samples);
      if (retry) {
        result = std::move(retry);
      } else {
        // Only ever sets the flag, so another kind of error here does not erase a refusal seen
        // before the local run.
        if (is_quota(retry.error())) quota = true;
        log::warn(kTarget, "cloud STT fallback after slow local failed; using local result",
                  {log::display("error", retry.error().outermost()),
                   log::num("inference_ms", elapsed_ms)});
      }
    }
  }

  if (quota) remember_quota();
  // `elapsed` was taken before any cloud retry, so it times the local run alone and counts even
  // when the cloud's text replaced the local one.
  if (measured && duration_ms >= kMinMeasuredMs) record_speed(elapsed, duration_ms);
  return result;
}

}  // namespace orlisk
