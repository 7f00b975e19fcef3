/*
 * Parses log directives into a list and answers whether an event passes. Levels are numbers that
 * grow with severity, so a directive's max_level is the lowest number it lets through. parse keeps
 * the directives in written order, and allows relies on that order to settle duplicates.
 */
#include "app/log/log_filter.h"

#include <algorithm>
#include <cctype>

namespace orlisk::log {
namespace {

// The cast to unsigned char matters: isspace is undefined for negative char values, which UTF-8
// bytes can be.
std::string_view strip(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// -1 = off; otherwise the most verbose level allowed (Trace = 0 ... Error = 4).
std::optional<int> parse_level(std::string_view s) {
  std::string lower;
  for (char c : s) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "trace") return 0;
  if (lower == "debug") return 1;
  if (lower == "info") return 2;
  if (lower == "warn") return 3;
  if (lower == "error") return 4;
  if (lower == "off") return -1;
  return std::nullopt;
}

bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' ||
           c == '.';
  });
}

// "orlisk_lib" covers itself and "orlisk_lib::x", not "orlisk_library".
bool covers(std::string_view directive, std::string_view target) {
  // substr clamps the length, so a target shorter than the directive simply compares unequal.
  if (target.substr(0, directive.size()) != directive) return false;
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

}  // namespace

std::optional<Filter> Filter::parse(std::string_view directives) {
  Filter f;
  std::size_t start = 0;
  while (start <= directives.size()) {
    std::size_t comma = directives.find(',', start);
    if (comma == std::string_view::npos) comma = directives.size();
    std::string_view part = strip(directives.substr(start, comma - start));
    start = comma + 1;
    // Empty parts are skipped, so "debug,,warn" and a trailing comma are accepted; a list with
    // nothing else is rejected at the end.
    if (part.empty()) {
      if (comma == directives.size()) break;
      continue;
    }
    // Splits at the first '=', so "a=b=info" fails because "b=info" is no level.
    std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      auto level = parse_level(part);
      if (!level) return std::nullopt;
      f.directives_.push_back({"", *level});
    } else {
      std::string_view target = strip(part.substr(0, eq));
      auto level = parse_level(strip(part.substr(eq + 1)));
      if (!level || !valid_target(target)) return std::nullopt;
      f.directives_.push_back({std::string(target), *level});
    }
  }
  if (f.directives_.empty()) return std::nullopt;
  return f;
}

Filter Filter::from_env_value(const char* value) {
  if (value == nullptr) return Filter();
  auto parsed = parse(value);
  return parsed ? *parsed : Filter();
}

bool Filter::allows(Level level, std::string_view target) const {
  int max_level = 2;  // info
  for (const auto& d : directives_) {
    // No break here: the last bare level wins, as in "debug,warn", which gives warn.
    if (d.target.empty()) max_level = d.max_level;
  }
  std::size_t best = 0;
  bool found = false;
  for (const auto& d : directives_) {
    // The longest covering target wins, and >= lets a later directive replace an equally long
    // earlier one.
    if (!d.target.empty() && covers(d.target, target) && (!found || d.target.size() >= best)) {
      best = d.target.size();
      max_level = d.max_level;
      found = true;
    }
  }
  // Off needs its own exit, since every level is at least -1 and would pass the comparison below.
  if (max_level < 0) return false;
  return static_cast<int>(level) >= max_level;
}

}  // namespace orlisk::log
