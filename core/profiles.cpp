/*
 * Chooses the profile for an executable name and converts profiles to and from JSON. Matching
 * scores each profile by the longest fragment found in the lower-cased name, built-in ones also
 * through lists looked up by id, and falls back to the default id when nothing scores. Writing and
 * reading share one table of style names, and both go through the fields in the same order.
 */
#include "core/profiles.h"

#include "core/unicode.h"

#include <algorithm>
#include <array>

namespace orlisk {
namespace {

// Indexed by the numeric value of RewriteStyle in both directions, so the order here must follow
// the enum.
constexpr std::array<std::string_view, 3> kStyleNames = {"casual", "business", "verbatim"};

// Sets is_builtin, which is what lets matched_length consult the extra executable names for the
// id.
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

// Executable names of Linux programs of each built-in profile's kind that
// the profile's own fragment does not catch ("terminal" already catches
// gnome-terminal-server and xfce4-terminal). Each is the shortest name a
// user would type for a profile of their own, so that such a profile,
// listed later, still wins the tie. They belong to the built-in ids rather
// than to the stored rows, so every database, old or new, gets them without
// a write.
constexpr std::string_view kMessengers[] = {
    "signal", "element", "discord", "slack", "whatsapp", "skype", "teams", "kotatogram",
    "ayugram", "pidgin", "nheko", "mattermost"};
// Entries in these lists are compared as they stand with a lower-cased name, so one written with a
// capital could never match.
constexpr std::string_view kMailClients[] = {"thunderbird", "betterbird", "evolution", "geary"};
// "codium" needs its own entry because the profile's fragment "code" does not occur in it.
constexpr std::string_view kCodeEditors[] = {
    "codium", "zed", "sublime", "idea", "pycharm", "clion", "goland", "webstorm",
    "phpstorm", "rustrover", "kate", "geany", "gvim", "neovide", "emacs"};
// Likewise "terminator" does not contain "terminal".
constexpr std::string_view kTerminals[] = {
    "konsole", "kitty", "alacritty", "xterm", "tilix", "wezterm", "terminator", "rxvt",
    "foot", "ghostty", "guake", "yakuake"};

// The length of the longest fragment of `p` found in the lower-cased `exe`,
// in bytes as stored; 0 when none is.
std::size_t matched_length(const AppProfile& p, std::string_view exe) {
  // Zero doubles as "no match", which works because an empty app_match is never searched for; find
  // would report it in every name.
  std::size_t best = 0;
  if (!p.app_match.empty() && exe.find(unicode::to_lower(p.app_match)) != std::string_view::npos) {
    best = p.app_match.size();
  }
  // Depends on the flag as well as the id: a profile with the id "terminal" but is_builtin false
  // matches by its app_match alone.
  if (p.is_builtin) {
    for (std::string_view name : builtin_exe_names(p.id)) {
      if (exe.find(name) != std::string_view::npos) best = std::max(best, name.size());
    }
  }
  return best;
}

}  // namespace

// The spans point at constant arrays that live as long as the program, so callers may keep them.
// "mail-mac" and "default" have no list and match through app_match at most.
std::span<const std::string_view> builtin_exe_names(std::string_view id) {
  if (id == "telegram") return kMessengers;
  if (id == "mail") return kMailClients;
  if (id == "ide") return kCodeEditors;
  if (id == "terminal") return kTerminals;
  return {};
}

std::string_view rewrite_style_name(RewriteStyle style) {
  // A value outside the enum, such as 3, is written as "casual" instead of reading past the table.
  auto i = static_cast<std::size_t>(style);
  return i < kStyleNames.size() ? kStyleNames[i] : kStyleNames[0];
}

std::optional<RewriteStyle> test_rewrite_style_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kStyleNames.size(); ++i) {
    // The position is the code: "business" is found at 1, which is RewriteStyle::Business.
    if (kStyleNames[i] == name) return static_cast<RewriteStyle>(i);
  }
  return std::nullopt;
}

AppProfile default_profile() {
  // With an empty app_match and no list for its id, this profile never scores; match_profile
  // reaches it only as the fallback.
  return builtin(kDefaultProfileId, "По умолчанию", "", true, true, RewriteStyle::Casual,
                 std::nullopt);
}

// "ide" and "terminal" carry an explicit false for the rewrite, while the others leave it absent
// and so follow the global setting.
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

// Length decides first and list order only breaks ties. For "gnome-terminal-server" the built-in
// "terminal" scores 8, so a user's "term" (4) loses even when listed later, while "gnome-terminal"
// (14) wins from any position. The result is a copy, independent of the list.
AppProfile match_profile(std::optional<std::string_view> exe_name,
                         std::span<const AppProfile> profiles) {
  if (profiles.empty()) return default_profile();
  const AppProfile* best = nullptr;
  std::size_t best_length = 0;
  if (exe_name) {
    const std::string exe = unicode::to_lower(*exe_name);
    for (const AppProfile& p : profiles) {
      std::size_t length = matched_length(p, exe);
      // Needed before the comparison below, which would accept the first profile whatever its
      // length while best is still null.
      if (length == 0) continue;
      // A later profile wins a tie, so a user's profile listed after a
      // built-in one overrides it.
      if (!best || length >= best_length) best = &p, best_length = length;
    }
  }
  if (best) return *best;
  // Reached when the name is unknown or nothing matched.
  for (const AppProfile& p : profiles) {
    if (p.id == kDefaultProfileId) return p;
  }
  // The list cannot be empty here, since that case returned at the top.
  return profiles.front();
}

// The key order matches the table in read_profile, which is also the order of values in the array
// form; a new field belongs at the same place in both.
void write_profile(json::Writer& w, const AppProfile& p) {
  w.begin_object();
  w.key("id").string(p.id);
  w.key("name").string(p.name);
  w.key("app_match").string(p.app_match);
  w.key("auto_punctuation").boolean(p.auto_punctuation);
  w.key("trailing_period").boolean(p.trailing_period);
  w.key("manual_punctuation").boolean(p.manual_punctuation);
  w.key("rewrite_style").string(rewrite_style_name(p.rewrite_style));
  // Left out when absent, so that "follow the global setting" stays distinct from a stored false.
  if (p.rewrite_enabled) w.key("rewrite_enabled").boolean(*p.rewrite_enabled);
  w.key("is_builtin").boolean(p.is_builtin);
  w.end_object();
}

std::string profile_to_json(const AppProfile& p) {
  json::Writer w(json::Style::Compact);
  write_profile(w, p);
  return w.take();
}

std::string profiles_to_json(std::span<const AppProfile> profiles) {
  json::Writer w(json::Style::Compact);
  w.begin_array();
  for (const AppProfile& p : profiles) write_profile(w, p);
  w.end_array();
  return w.take();
}

// The member table is positional for the array form, so moving a row changes how such arrays are
// read. Everything is read straight into out, which may be half filled after a failure.
Status read_profile(const json::Value& v, json::Duplicates dup, AppProfile& out) {
  // The absent values; note trailing_period false, unlike the default profile.
  out = AppProfile{};
  // Builds a reader bound to one field of out by reference; the readers are used within the
  // read_record call, while out is alive.
  auto flag = [](bool& field) {
    return [&field](const json::Value& x) { return json::read_bool(x, field); };
  };
  return json::read_record(
      v, dup, "AppProfile",
      {
          {"id", json::kRequired, [&](const json::Value& x) { return json::read_string(x, out.id); }},
          {"name", json::kRequired,
           [&](const json::Value& x) { return json::read_string(x, out.name); }},
          {"app_match", json::kRequired,
           [&](const json::Value& x) { return json::read_string(x, out.app_match); }},
          {"auto_punctuation", json::kOptional, flag(out.auto_punctuation)},
          {"trailing_period", json::kOptional, flag(out.trailing_period)},
          {"manual_punctuation", json::kOptional, flag(out.manual_punctuation)},
          {"rewrite_style", json::kOptional,
           [&](const json::Value& x) {
             // The index of the name found becomes the enum value, so this relies on the order of
             // kStyleNames too.
             return json::read_enum(x, dup, "RewriteStyle", kStyleNames, out.rewrite_style);
           }},
          {"rewrite_enabled", json::kOptional,
           [&](const json::Value& x) {
             return json::read_optional(x, out.rewrite_enabled, json::read_bool);
           }},
          {"is_builtin", json::kOptional, flag(out.is_builtin)},
      });
}

Result<AppProfile> test_profile_from_json(const json::Value& v) {
  return json::read_value<AppProfile>(v, read_profile);
}

Result<std::vector<AppProfile>> test_profiles_from_json(const json::Value& v) {
  std::vector<AppProfile> out;
  // The list reader hands over one item at a time, and the rule for repeated keys is fixed here
  // because read_profile needs it as an argument.
  Status s = json::read_list(v, out, [](const json::Value& item, AppProfile& p) {
    return read_profile(item, json::Duplicates::KeepLast, p);
  });
  // One bad profile fails the whole list; those already read are dropped.
  if (!s) return fail(std::move(s).error());
  return out;
}

}  // namespace orlisk
