// Application profiles: per-application switches for the clean-up of a
// dictation and the tone of the optional rewrite.
//
// Each profile names a fragment of an executable file name (`app_match`);
// match_profile picks, for the foreground application, the profile with the
// longest fragment found in its lower-cased executable name, else the
// profile "default". The built-in profiles also know the executable names
// of the Linux programs of their kind (terminals such as konsole or kitty,
// mail clients, code editors, messengers), which count as fragments of
// theirs, so a shell command dictated into kitty gets the terminal's
// switches. The store seeds builtin_profiles() and then
// default_profile() into a new database and keeps every profile.
//
//   AppProfile p = match_profile("Telegram.exe", live_profiles);  // "telegram"
//
// JSON form: an object with the keys in field order, compact; an absent
// rewrite_enabled leaves its key out (never null). Reading accepts the object
// or an array of the values in field order (id, name and app_match
// required); absent members take auto_punctuation true, trailing_period
// false, manual_punctuation false, "casual", rewrite_enabled absent (null
// too) and is_builtin false. Failures carry the JSON reader's message, as
// "missing field `name`".
//
// Thread rule: pure functions and plain values, safe from any thread.
#pragma once

#include "core/error.h"
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk {

// The tone that the rewrite is asked to use; codes are stored as such.
enum class RewriteStyle : std::uint8_t { Casual = 0, Business = 1, Verbatim = 2 };

// "casual", "business" or "verbatim".
std::string_view rewrite_style_name(RewriteStyle style);
// The style of an exact (lower-case) wire name; nothing for any other text.
std::optional<RewriteStyle> test_rewrite_style_from_name(std::string_view name);

struct AppProfile {
  std::string id;         // "default", a built-in word, or a UUID v7 for user profiles
  std::string name;       // display name
  std::string app_match;  // executable-name fragment, any case; empty never matches
  bool auto_punctuation = true;     // capitals and the trailing period at all
  bool trailing_period = false;     // append "." when auto_punctuation is on
  bool manual_punctuation = false;  // spoken punctuation on for this application
  RewriteStyle rewrite_style = RewriteStyle::Casual;
  std::optional<bool> rewrite_enabled;  // absent: follow the global setting
  bool is_builtin = false;              // never deleted, imported or edited

  bool operator==(const AppProfile&) const = default;
};

inline constexpr std::string_view kDefaultProfileId = "default";

// The fallback profile "default" ("По умолчанию").
AppProfile default_profile();
// The five profiles that ship with the program, in seeding order.
std::vector<AppProfile> builtin_profiles();

// The executable names, lower case, that the built-in profile with this id
// matches besides its app_match; empty for any other id.
std::span<const std::string_view> builtin_exe_names(std::string_view id);

// The profile for the foreground executable `exe_name` (absent when unknown)
// among `profiles` in store order; the values of default_profile() when the
// list is empty. Never fails.
AppProfile match_profile(std::optional<std::string_view> exe_name,
                         std::span<const AppProfile> profiles);

// Writes one profile object.
void write_profile(json::Writer& w, const AppProfile& p);
// One profile / a list of profiles as compact JSON text.
std::string profile_to_json(const AppProfile& p);
std::string profiles_to_json(std::span<const AppProfile> profiles);

// Record reader for json::read_value / read_text and for documents that
// hold profiles; fails with the reader's message and leaves `out` unusable.
Status read_profile(const json::Value& v, json::Duplicates dup, AppProfile& out);
// A profile / a list of profiles from an already-parsed value (a repeated
// key holds its later value).
Result<AppProfile> test_profile_from_json(const json::Value& v);
Result<std::vector<AppProfile>> test_profiles_from_json(const json::Value& v);

}  // namespace orlisk
