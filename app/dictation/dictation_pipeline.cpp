#include "app/dictation/dictation_pipeline.h"

#include <chrono>
#include <exception>

#include "app/db/db.h"
#include "app/inject/inject_text.h"
#include "app/log/log.h"
#include "app/postprocess/snippet_expansion.h"
#include "core/control_chars.h"
#include "core/normalize.h"
#include "core/postprocess.h"
#include "core/profiles.h"
#include "core/unicode.h"

namespace orlisk {

namespace {

constexpr std::string_view kTarget = "orlisk_lib::dictation";
constexpr float kPeakDbfs = -3.0f;
// What the overlay's error says when the text waits on the clipboard.
constexpr std::string_view kLeftOnClipboardLabel = "В буфере";

using Clock = std::chrono::steady_clock;

std::uint64_t ms_since(Clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string optional_text(const std::optional<std::string>& s) {
  return s ? "Some(\"" + *s + "\")" : "None";
}

// The profile says whether to rewrite; when it leaves it open, the setting.
bool rewrite_wanted(const AppProfile& profile, bool setting) {
  return profile.rewrite_enabled.value_or(setting);
}

}  // namespace

DictationPipeline::DictationPipeline(PipelineParts parts)
    : parts_(std::move(parts)), voice_commands_(voice_command_table()) {}

void DictationPipeline::flash_overlay_error() { parts_.overlay->flash_error(); }

void DictationPipeline::process_recording(std::span<const std::int16_t> samples,
                                          std::uint64_t duration_ms) {
  if (!try_claim_busy()) {
    log::warn(kTarget, "previous transcription still running; dropping this recording");
    parts_.overlay->set_overlay_state(OverlayState::Busy, 0.0f);
    return;
  }
  std::optional<std::string> panic;
  try {
    if (auto recognised = transcribe_recording(samples, duration_ms)) {
      finish_dictation(recognised->first, recognised->second, duration_ms);
    }
  } catch (const std::exception& e) {
    panic = e.what();
  } catch (...) {
    panic = "<non-string panic>";
  }
  release_busy();
  if (panic) {
    log::error(kTarget, "dictation processing panicked", {log::display("panic", *panic)});
    flash_overlay_error();
  }
}

std::optional<std::pair<std::string, TranscriptSource>> DictationPipeline::transcribe_recording(
    std::span<const std::int16_t> samples, std::uint64_t duration_ms) {
  Clock::time_point vad_start = Clock::now();
  std::vector<std::int16_t> trimmed = trim_silence(samples);
  normalize_peak(trimmed, kPeakDbfs);
  log::info(kTarget, "VAD complete; starting STT",
            {log::num("vad_ms", ms_since(vad_start)), log::num("trimmed_samples", trimmed.size())});

  Clock::time_point stt_start = Clock::now();
  Result<Transcript> transcript = parts_.recognizer->route_transcription(trimmed, duration_ms);
  if (!transcript) {
    log::error(kTarget, "transcription failed",
               {log::display("error", transcript.error().outermost()),
                log::num("duration_ms", duration_ms)});
    flash_overlay_error();
    return std::nullopt;
  }
  log::info(kTarget, "STT returned",
            {log::num("stt_ms", ms_since(stt_start)),
             log::display("source", source_name(transcript->source))});
  return std::pair{std::move(transcript->text), transcript->source};
}

void DictationPipeline::finish_dictation(std::string_view recognised, TranscriptSource source,
                                         std::uint64_t duration_ms) {
  // Every later stage reads this copy: a settings save during the stages does
  // not affect this dictation.
  ServiceSettings settings = parts_.settings->snapshot();

  std::optional<std::string> app = parts_.inserter->foreground_app_exe();
  std::vector<AppProfile> profiles;
  if (auto listed = parts_.db->list_profiles()) profiles = std::move(*listed);
  std::optional<std::string_view> exe;
  if (app) exe = *app;
  AppProfile profile = match_profile(exe, profiles);

  bool manual_punctuation = settings.manual_punctuation || profile.manual_punctuation;
  // Where the program adds no punctuation (a terminal, an editor), the
  // recogniser's own capital and full stop would never have been typed. They
  // go before the spoken commands act, so a mark the user dictated stays, and
  // it stays where it was said: "Git add точка." gives "git add .", a
  // different command from "git add.".
  std::string heard(recognised);
  if (!profile.auto_punctuation) heard = without_sentence_styling(heard);
  VoiceCommandResult commanded =
      apply_voice_commands(heard, voice_commands_, manual_punctuation,
                           profile.auto_punctuation ? MarkSpacing::Prose : MarkSpacing::AsSaid);
  std::string text = std::move(commanded.text);
  std::optional<std::string> body;
  // The expanded body replaces the whole text.
  if (commanded.snippet) body = expand_snippet_by_name(*parts_.db, *commanded.snippet);
  if (body) {
    text = std::move(*body);
  } else if (!profile.auto_punctuation) {
    // A deleted first sentence leaves the recogniser's capital of the next.
    text = without_sentence_capital(text);
  }

  {
    std::lock_guard lock(postprocessor_mu_);
    postprocessor_.set_switches({.remove_fillers = settings.remove_fillers,
                                 .auto_capitalize =
                                     settings.auto_capitalize && profile.auto_punctuation,
                                 .restore_yo = settings.restore_yo});
    postprocessor_.set_dictionary(settings.replacements);
    text = postprocessor_.postprocess_text(text);
  }

  bool wanted = rewrite_wanted(profile, settings.rewrite_enabled);
  Clock::time_point rewrite_start = Clock::now();
  text = parts_.rewriter->maybe_rewrite(text, profile.rewrite_style, wanted,
                                        settings.strict_offline, settings.rewrite_min_words,
                                        settings.rewrite_model);
  std::uint64_t rewrite_ms = ms_since(rewrite_start);

  // Whatever stage put a control character in (a snippet body, a dictionary
  // replacement stored before they were refused, a service), it would be
  // typed as a keystroke or cut the paste off (NUL); line feeds and tabs stay.
  text = strip_control_characters(text);

  // One final mark: none is added after "…", after a clause mark, or after
  // a quote or bracket that closes a finished sentence.
  if (profile.auto_punctuation && profile.trailing_period) text = with_trailing_period(text);
  std::size_t char_count = unicode::count_scalars(text);

  log::info(kTarget, "transcription complete",
            {log::display("source", source_name(source)), log::num("duration_ms", duration_ms),
             log::num("char_count", char_count), log::text("profile", profile.name),
             log::display("app", optional_text(app)),
             log::display("model", parts_.recognizer->configured_model_name())});
  log::debug(kTarget, "transcription result", {log::text("text", text)});

  if (text.empty()) {
    parts_.overlay->set_overlay_state(OverlayState::Active, 0.0f);
    return;
  }

  if (Status saved = parts_.db->insert_history(text, source_name(source), app,
                                                settings.history_enabled);
      !saved) {
    log::warn(kTarget, "failed to save history entry",
              {log::display("error", saved.error().chain())});
    if (parts_.history_failed && !history_failure_told_.exchange(true)) {
      parts_.history_failed(saved.error().chain());
    }
  }

  parts_.overlay->set_overlay_state(OverlayState::Inserting, 0.0f);
  Clock::time_point inject_start = Clock::now();
  Status injected = parts_.inserter->inject_text(text);
  if (!injected) {
    const int kind = injected.error().kind;
    if (kind == kInjectKeysHeld || kind == kInjectLeftOnClipboard) {
      // Held back, not failed: the user kept modifier keys down. The error
      // says where the text is now (the clipboard; the history when on).
      log::warn(kTarget, "text not inserted",
                {log::display("error", injected.error().outermost()),
                 log::num("char_count", char_count)});
    } else {
      log::error(kTarget, "text injection failed",
                 {log::display("error", injected.error().outermost()),
                  log::num("char_count", char_count)});
    }
    parts_.overlay->flash_error(kind == kInjectLeftOnClipboard ? kLeftOnClipboardLabel : "");
    return;
  }
  std::uint64_t inject_ms = ms_since(inject_start);
  log::info(kTarget, "text injected", {log::num("char_count", char_count)});
  // stt_ms carries the recording's length; "STT returned" has the measured time.
  log::info(kTarget, "dictation stage timing",
            {log::display("source", source_name(source)), log::num("stt_ms", duration_ms),
             log::num("rewrite_ms", rewrite_ms), log::num("inject_ms", inject_ms),
             log::num("total_ms", duration_ms + rewrite_ms + inject_ms),
             log::flag("rewrite_enabled", wanted)});
  parts_.overlay->set_overlay_state(OverlayState::Active, 0.0f);
}

}  // namespace orlisk
