/*
 * Turns 16 kHz mono samples into a WAV held in memory and chooses the text fields sent with it.
 * The prompt is built from the trimmed vocabulary, after a fixed Russian sentence when the hint is
 * Russian, then cut to the byte budget. Nothing here keeps state between calls.
 */
#include "app/stt/cloud/cloud_form.h"

#include <bit>

#include "core/unicode.h"

namespace orlisk {
namespace {

constexpr std::string_view kRuSentence = "Голосовое сообщение на русском языке.";

// Lowest byte first on every host: 16000 (0x3e80) goes out as 80 3e 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

}  // namespace

Result<std::string> encode_wav(std::span<const std::int16_t> samples) {
  const std::size_t data_bytes = samples.size() * 2;
  // 44 header bytes and 2 per sample: 13107178 samples, about 819 s, just fit. The limit also
  // keeps both size fields below within 32 bits.
  const std::size_t total = 44 + data_bytes;
  if (total > kMaxWavBytes) {
    return fail("audio chunk " + std::to_string(total) + " B exceeds " +
                std::to_string(kMaxWavBytes) + " B limit");
  }
  std::string out;
  out.reserve(total);
  out += "RIFF";
  // The RIFF size leaves out the 8 bytes of the tag and of the size itself: 44 - 8 = 36.
  put_u32(out, static_cast<std::uint32_t>(36 + data_bytes));
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, 16000);
  put_u32(out, 32000);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, static_cast<std::uint32_t>(data_bytes));
  if constexpr (std::endian::native == std::endian::little) {
    out.append(reinterpret_cast<const char*>(samples.data()), data_bytes);
  } else {
    for (std::int16_t s : samples) put_u16(out, static_cast<std::uint16_t>(s));
  }
  return out;
}

std::optional<std::string> cloud_language(LanguageHint hint) {
  switch (hint) {
    case LanguageHint::Ru: return "ru";
    case LanguageHint::En: return "en";
    case LanguageHint::Auto: break;
  }
  return std::nullopt;
}

std::optional<std::string> cloud_prompt(LanguageHint hint, std::string_view vocabulary) {
  std::string_view v = unicode::trim(vocabulary);
  std::string prompt;
  if (hint == LanguageHint::Ru) {
    prompt = kRuSentence;
    if (!v.empty()) {
      prompt += ' ';
      prompt += v;
    }
  } else {
    if (v.empty()) return std::nullopt;
    prompt = v;
  }
  if (prompt.size() > kMaxPromptBytes) prompt = cut_prompt(prompt);
  if (prompt.empty()) return std::nullopt;
  return prompt;
}

std::string cut_prompt(std::string_view prompt) {
  if (prompt.size() <= kMaxPromptBytes) return std::string(prompt);
  const std::size_t limit = unicode::floor_char_boundary(prompt, kMaxPromptBytes);
  std::string_view head = prompt.substr(0, limit);
  std::size_t at = head.rfind(',');
  if (at == std::string_view::npos) at = head.rfind(' ');
  std::size_t cut = limit;
  // With a limit of 850, a comma at byte 800 cuts there, while one at 300 would drop more than
  // half and the cut stays at 850; a space is not tried then.
  if (at != std::string_view::npos && at > limit / 2) cut = at;
  return std::string(unicode::trim(prompt.substr(0, cut)));
}

}  // namespace orlisk
