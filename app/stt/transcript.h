// The result of one recognition, shared by the local engine, the cloud
// client and the router that picks between them.
//
// `text` is already trimmed and passed through filter_transcript by the
// engine that produced it; an empty text means nothing usable was said.
// Thread rule: plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlisk {

// Which engine recognised a recording; stored as the history source.
enum class TranscriptSource : std::uint8_t { Local = 0, Cloud = 1 };

// "local" or "cloud": the history record's source and the log field's value.
constexpr std::string_view source_name(TranscriptSource s) {
  return s == TranscriptSource::Local ? "local" : "cloud";
}

struct Transcript {
  std::string text;
  std::optional<std::string> language;  // "ru" or "en" when the engine knows it
  TranscriptSource source = TranscriptSource::Local;

  bool operator==(const Transcript&) const = default;
};

}  // namespace orlisk
