// The dictation engine's narrow views of its neighbours: recognition (the
// speech router), the rewrite client, text insertion, the microphone and the
// keyboard hook with the edges it sends. Start-up wires the real router,
// rewrite client, key sender, capture and hook behind them; tests and
// benchmarks put their own parts in.
//
// Thread rule: SpeechRecognizer, TextRewriter and TextInserter are called
// from worker threads (one dictation at a time); AudioSource only from the
// dictation loop's thread; HotkeyHookHandle from the thread that owns the
// service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/stt/transcript.h"
#include "core/bindings.h"
#include "core/config.h"
#include "core/error.h"
#include "core/profiles.h"

namespace orlisk {

// Tells the user, without waiting, that history entries are not being
// saved; the argument is the store's error. Called from a dictation worker.
using HistoryFailureNotice = std::function<void(const std::string& error)>;

class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  // Recognises one trimmed, normalised recording (16 kHz mono); duration_ms
  // is the untrimmed length. Fails when every engine failed.
  virtual Result<Transcript> route_transcription(std::span<const std::int16_t> samples,
                                                 std::uint64_t duration_ms) = 0;
  // Whether the cloud may be used now.
  virtual bool cloud_available() = 0;
  // Recognises one streamed segment (normalised, 16 kHz mono) in the cloud;
  // its text trimmed and filtered. Fails with the cloud client's error, or
  // "no cloud for streamed segments" when the recogniser has none.
  virtual Result<std::string> transcribe_segment(std::span<const std::int16_t>) {
    return fail("no cloud for streamed segments");
  }
  // The local engine's configured model size by name ("Tiny" .. "Medium"),
  // a change not yet applied included.
  virtual std::string configured_model_name() = 0;
  // Told the recognition settings after every settings save.
  virtual void note_stt_config(const SttConfig&) {}
};

class TextRewriter {
 public:
  virtual ~TextRewriter() = default;
  // The text to use: rewritten, or unchanged when declined or failed.
  virtual std::string maybe_rewrite(std::string_view text, RewriteStyle style, bool enabled,
                                    bool strict_offline, std::uint16_t min_words,
                                    std::string_view model) = 0;
};

class TextInserter {
 public:
  virtual ~TextInserter() = default;
  // Puts the text into the focused application. Fails when neither the
  // paste nor the typing worked, or, with kind kInjectLeftOnClipboard or
  // kInjectKeysHeld (app/inject/inject_text.h), when the user held modifier
  // keys down for too long and nothing was inserted (the first kind: the
  // text is on the clipboard instead).
  virtual Status inject_text(std::string_view text) = 0;
  // The executable file name of the foreground application; none on failure.
  virtual std::optional<std::string> foreground_app_exe() = 0;
};

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Opens the microphone stream. Fails with the capture's error.
  virtual Status start_capture() = 0;
  // Closes the stream; the recording as 16 kHz mono 16-bit samples.
  virtual std::vector<std::int16_t> stop_capture() = 0;
  // Takes what was recorded since the last take, leaving the stream open
  // (streaming mode feeds it to the session every pass). The default keeps
  // everything for the stop.
  virtual std::vector<std::int16_t> take_samples() { return {}; }
  // Whether a stream is open.
  virtual bool capturing() const = 0;
  // The current input level, 0..1.
  virtual float level() const = 0;
};

// The two edges of the hotkey binding, from the keyboard hook to the loop.
enum class HotkeyEdge : std::uint8_t { Pressed = 0, Released = 1 };

// The keyboard hook as the service holds it.
class HotkeyHookHandle {
 public:
  virtual ~HotkeyHookHandle() = default;
  // Rebinds the hotkey (called by the settings save).
  virtual void update_binding(const HotkeyBinding& binding) = 0;
  // Stops the hook thread and waits for it.
  virtual void shutdown() = 0;
};

}  // namespace orlisk
