/*
 * Turns the manifest text and a package's trusted comment into checked structures, and orders
 * semantic versions. All version text passes through parse_version, so whatever the two readers
 * accept can later be compared. JSON objects with a fixed set of members go through read_exact,
 * which pairs each member name with a small reader that fills the result through a captured
 * reference. An error gains context at each level on its way out, and the partly filled result is
 * dropped.
 */
#include "app/update/release_manifest.h"

#include <charconv>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "core/json_read.h"
#include "core/json_value.h"

namespace orlisk {
namespace {

using json::Value;

// The identifiers in pre are views into the text given to parse_version, so that text must outlive
// this object. An empty pre means a full release, because parse_version refuses a dash with
// nothing after it.
struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string_view> pre;  // dot-separated identifiers
};

bool is_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Accepts "0" but not "07", since semantic versions forbid leading zeros. A number above
// 18446744073709551615 does not fit and gives nullopt instead of wrapping.
std::optional<std::uint64_t> numeric(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Keeps empty parts so that callers can refuse them: "1..2" gives "1", "" and "2", and an empty
// text gives one empty part.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

// Compares against ASCII ranges directly, so the result does not depend on the locale.
bool valid_identifier(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

// The build metadata is cut off first because it may contain dashes of its own. "1.2.0-rc.1+a-b"
// loses "a-b", then splits at its first dash into the core "1.2.0" and the identifiers "rc" and
// "1". Cutting at the dash first would misread "1.2.0+a-b" as having a pre-release.
std::optional<SemanticVersion> parse_version(std::string_view text) {
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    // Metadata is checked for its characters only and then dropped; unlike a pre-release number,
    // "+001" may have leading zeros.
    for (auto id : split_dots(text.substr(plus + 1))) {
      if (!valid_identifier(id)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion v;
  if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = split_dots(text.substr(dash + 1));
    for (auto id : v.pre) {
      // An identifier made only of digits must also be a valid number: "rc.01" is refused, while
      // "rc.0a" passes as text. This lets compare_identifiers take a failed numeric() to mean a
      // text identifier.
      if (!valid_identifier(id) || (is_digits(id) && !numeric(id))) return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compare_identifiers(std::string_view a, std::string_view b) {
  auto na = numeric(a), nb = numeric(b);
  // Compared as numbers, 2 comes before 11; as text it would come after.
  if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
  if (na) return -1;  // numeric identifiers sort below alphanumeric ones
  if (nb) return 1;
  // Text is ordered by character code, so upper case sorts before lower case: "RC" is below
  // "beta".
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare_parsed(const SemanticVersion& a, const SemanticVersion& b) {
  // The first differing number decides, so 1.10.0 is above 1.9.5 whatever the patch or pre-release
  // says.
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal numbers, the side without a pre-release is the higher one: 1.0.0 is above
  // 1.0.0-rc.1. Two full releases are equal.
  if (a.pre.empty() || b.pre.empty()) {
    return a.pre.empty() == b.pre.empty() ? 0 : a.pre.empty() ? 1 : -1;
  }
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    if (int c = compare_identifiers(a.pre[i], b.pre[i]); c != 0) return c;
  }
  // When all shared identifiers are equal, the longer list wins: 1.0.0-rc is below 1.0.0-rc.1.
  return a.pre.size() == b.pre.size() ? 0 : a.pre.size() < b.pre.size() ? -1 : 1;
}

// Reads an object whose members are exactly `fields`, each once.
Status read_exact(const Value& v, std::string_view what,
                  std::initializer_list<std::pair<std::string_view,
                                                  std::function<Status(const Value&)>>>
                      fields) {
  if (v.kind() != Value::Kind::Object) {
    return fail(json::invalid_type(v, std::string("an object (") + std::string(what) + ")"));
  }
  // One flag for each field, at the same index as in the table; it serves both the duplicate test
  // and the search for missing members.
  std::vector<bool> seen(fields.size(), false);
  for (const auto& member : v.as_object()) {
    std::size_t i = 0;
    for (const auto& field : fields) {
      if (field.first == member.key) break;
      ++i;
    }
    // The search leaves i at fields.size() when no name matched, so this test must come before i
    // is used as an index.
    if (i == fields.size()) return fail("unknown member `" + member.key + "` in " + std::string(what));
    if (seen[i]) return fail("duplicate member `" + member.key + "` in " + std::string(what));
    seen[i] = true;
    // Readers run in the order of the document, not of the table, so one reader must not rely on a
    // value that another fills in.
    auto st = (fields.begin() + i)->second(member.value);
    if (!st) return fail(with_context(std::move(st).error(), "member `" + member.key + "`"));
  }
  std::size_t i = 0;
  // Runs after all present members were read, so a bad value is reported before a missing member.
  // Of several missing ones, the first in the table is named.
  for (const auto& field : fields) {
    if (!seen[i++]) return fail("missing member `" + std::string(field.first) + "` in " + std::string(what));
  }
  return {};
}

Status read_package(const Value& v, const ReleaseManifestLimits& limits, ReleasePackage& out) {
  auto st = read_exact(v, "package", {
      {"url", [&](const Value& x) { return json::read_string(x, out.url); }},
      {"size", [&](const Value& x) { return json::read_u64(x, out.size); }},
      {"minisig", [&](const Value& x) { return json::read_string(x, out.minisig); }},
  });
  if (!st) return st;
  bool https = out.url.starts_with("https://") && out.url.size() > 8;
  bool http = out.url.starts_with("http://") && out.url.size() > 7;
  if (!https && !(http && !limits.require_https)) {
    return fail("package address is not https: " + out.url);
  }
  if (out.size == 0) return fail("package size is 0");
  // The limit itself is allowed: with the default of 512 << 20, a package of 536870912 bytes
  // passes and one byte more fails.
  if (out.size > limits.max_package_size) {
    return fail("package of " + std::to_string(out.size) + " bytes is over the limit of " +
                std::to_string(limits.max_package_size));
  }
  return {};
}

// "2026-12-01T09:30:00Z", fractions and numeric offsets allowed.
bool rfc3339_shaped(std::string_view t) {
  // Tests the length before cutting, so a short text gives false instead of a shorter run of
  // digits.
  auto digits = [&](std::size_t at, std::size_t n) {
    return at + n <= t.size() && is_digits(t.substr(at, n));
  };
  // The shortest accepted form, "2026-12-01T09:30:00Z", has 20 characters; once that length is
  // certain, the fixed positions can be read. Only the shape is tested, so a month of 13 passes.
  if (t.size() < 20 || !digits(0, 4) || t[4] != '-' || !digits(5, 2) || t[7] != '-' ||
      !digits(8, 2) || (t[10] != 'T' && t[10] != 't') || !digits(11, 2) || t[13] != ':' ||
      !digits(14, 2) || t[16] != ':' || !digits(17, 2)) {
    return false;
  }
  std::size_t i = 19;
  if (i < t.size() && t[i] == '.') {
    std::size_t start = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // A dot needs at least one digit after it: "00.5Z" is accepted at the end, "00.Z" is not.
    if (i == start) return false;
  }
  std::string_view zone = t.substr(i);
  if (zone == "Z" || zone == "z") return true;
  // An offset has exactly six characters, as in "+03:00", and the length test guards the positions
  // read after it. A text that stops before its zone leaves this view empty and fails.
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && is_digits(zone.substr(1, 2)) &&
         zone[3] == ':' && is_digits(zone.substr(4, 2));
}

}  // namespace

Result<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_version(a), vb = parse_version(b);
  if (!va) return fail("not a semantic version: " + std::string(a));
  if (!vb) return fail("not a semantic version: " + std::string(b));
  return compare_parsed(*va, *vb);
}

Result<SignedRelease> read_signed_release(std::string_view comment) {
  SignedRelease out;
  bool has_platform = false, has_version = false;
  auto problem = [](std::string text) { return fail("trusted comment: " + std::move(text)); };
  while (!comment.empty()) {
    std::size_t start = comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    // A field runs to the next blank or to the end of the text, so a value cannot contain a space.
    // The view is a local copy and is eaten from the front, which leaves the caller's text
    // untouched.
    std::string_view field = comment.substr(0, comment.find_first_of(" \t"));
    comment.remove_prefix(field.size());
    // Only the first colon separates: "file:a:b" has the name "file" and the value "a:b". Fields
    // that are otherwise ignored still need a name, so a lone word fails the whole comment.
    std::size_t colon = field.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
      return problem("field without a name: " + std::string(field));
    }
    std::string_view name = field.substr(0, colon), value = field.substr(colon + 1);
    // Each tuple ties a wanted name to its flag and its destination. Repeats are detected by the
    // flag, not by the stored text, so an empty first value still counts as one.
    for (auto [wanted, seen, into] : {std::tuple{"platform", &has_platform, &out.platform},
                                      std::tuple{"version", &has_version, &out.version}}) {
      if (name != wanted) continue;
      if (*seen) return problem("two `" + std::string(name) + ":` fields");
      *seen = true;
      *into = std::string(value);
    }
  }
  // An empty platform value is treated like a missing field. An empty version passes the flag test
  // but is then refused by parse_version.
  if (!has_platform || out.platform.empty()) return problem("no `platform:` field");
  if (!has_version) return problem("no `version:` field");
  if (!parse_version(out.version)) return problem("not a semantic version: " + out.version);
  return out;
}

Result<ReleaseManifest> read_release_manifest(std::string_view text,
                                              const ReleaseManifestLimits& limits) {
  auto doc = json::parse(text);
  if (!doc) return fail(with_context(std::move(doc).error(), "release manifest"));
  ReleaseManifest out;
  auto st = read_exact(*doc, "release manifest", {
      {"version", [&](const Value& x) -> Status {
         if (auto s = json::read_string(x, out.version); !s) return s;
         if (!parse_version(out.version)) return fail("not a semantic version: " + out.version);
         return {};
       }},
      {"published", [&](const Value& x) -> Status {
         if (auto s = json::read_string(x, out.published); !s) return s;
         if (!rfc3339_shaped(out.published)) return fail("not an RFC 3339 time: " + out.published);
         return {};
       }},
      {"changes", [&](const Value& x) { return json::read_string(x, out.changes); }},
      {"downloads", [&](const Value& x) -> Status {
         // The keys here are platform names and not a fixed set, so read_exact does not fit. An
         // empty map is accepted.
         if (x.kind() != Value::Kind::Object) return fail(json::invalid_type(x, "a map"));
         for (const auto& m : x.as_object()) {
           // Tested explicitly because emplace would silently keep the first entry and drop the
           // second.
           if (out.downloads.contains(m.key)) return fail("duplicate member `" + m.key + "`");
           // Filled on the side and moved into the map only once the package has passed its
           // checks.
           ReleasePackage p;
           if (auto s = read_package(m.value, limits, p); !s) {
             return fail(with_context(std::move(s).error(), "package `" + m.key + "`"));
           }
           out.downloads.emplace(m.key, std::move(p));
         }
         return {};
       }},
  });
  if (!st) return fail(with_context(std::move(st).error(), "release manifest"));
  return out;
}

}  // namespace orlisk
