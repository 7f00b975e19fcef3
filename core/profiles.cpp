#include "core/profiles.h"

#include "core/unicode.h"

#include <array>

namespace orlisk {
namespace {

constexpr std::array<std::string_view, 3> kStyleNames = {"casual", "business", "verbatim"};

AppProfile builtin(std::string_view id, std::string_view name, std::string_view app_match,
                   bool auto_punctuation, bool trailing_period, RewriteStyle style,
                   std::optional<bool> rewrite_enabled) {
  AppProfile p;
  p.id = id;
  p.name = name;
  p.app_match = app_match;
  p.auto_punctuation = auto_punctuation;
  p.trailing_period = trailing_period;
  p.manual_punctuation = false;
  p.rewrite_style = style;
  p.rewrite_enabled = rewrite_enabled;
  p.is_builtin = true;
  return p;
}

}  // namespace

std::string_view rewrite_style_name(RewriteStyle style) {
  auto i = static_cast<std::size_t>(style);
  return i < kStyleNames.size() ? kStyleNames[i] : kStyleNames[0];
}

std::optional<RewriteStyle> rewrite_style_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kStyleNames.size(); ++i) {
    if (kStyleNames[i] == name) return static_cast<RewriteStyle>(i);
  }
  return std::nullopt;
}

AppProfile default_profile() {
  return builtin(kDefaultProfileId, "По умолчанию", "", true, true, RewriteStyle::Casual,
                 std::nullopt);
}

std::vector<AppProfile> builtin_profiles() {
  return {
      builtin("telegram", "Telegram", "telegram", true, false, RewriteStyle::Casual, std::nullopt),
      builtin("mail", "Почта", "outlook", true, true, RewriteStyle::Business, std::nullopt),
      builtin("mail-mac", "Почта (macOS)", "mail", true, true, RewriteStyle::Business,
              std::nullopt),
      builtin("ide", "IDE / Терминал", "code", false, false, RewriteStyle::Verbatim, false),
      builtin("terminal", "Терминал", "terminal", false, false, RewriteStyle::Verbatim, false),
  };
}

AppProfile match_profile(std::optional<std::string_view> exe_name,
                         std::span<const AppProfile> profiles) {
  if (profiles.empty()) return default_profile();
  const AppProfile* best = nullptr;
  if (exe_name) {
    const std::string exe = unicode::to_lower(*exe_name);
    for (const AppProfile& p : profiles) {
      if (p.app_match.empty()) continue;
      if (exe.find(unicode::to_lower(p.app_match)) == std::string::npos) continue;
      // Length of the fragment as stored; a later profile wins a tie, so a
      // user's profile listed after a built-in one overrides it.
      if (!best || p.app_match.size() >= best->app_match.size()) best = &p;
    }
  }
  if (best) return *best;
  for (const AppProfile& p : profiles) {
    if (p.id == kDefaultProfileId) return p;
  }
  return profiles.front();
}

}  // namespace orlisk
