#include "app/cloud/personal_token.h"

#include <atomic>
#include <cstdlib>

#include "app/log/log.h"
#include "app/platform/secret.h"
#include "core/cloud_address.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::stt::cloud";
constexpr std::string_view kLabel = "Orlisk cloud token";

// User-visible texts of this module.
constexpr std::string_view kOpenFailed = "failed to open keyring entry for STT token";
constexpr std::string_view kStoreFailed = "failed to store STT token in keyring";
constexpr std::string_view kDeleteFailed = "failed to delete STT token from keyring";
constexpr std::string_view kNoBase = "override base";
constexpr std::string_view kNoToken = "personal token missing";
constexpr std::string_view kBadToken = "personal token contains a control character";
constexpr std::string_view kEmptyToken = "personal token is empty";

secret::Entry entry_of(const TokenSource& s) { return {s.service, s.user}; }

// C0 and C1 controls and DEL (general category Cc).
bool has_control(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto d = unicode::decode_at(s, i);
    if (d.cp < 0x20 || (d.cp >= 0x7f && d.cp <= 0x9f)) return true;
    i += d.len;
  }
  return false;
}

}  // namespace

std::optional<std::string> load_personal_token(const TokenSource& source) {
  if (const char* env = std::getenv(source.env_var.c_str()); env != nullptr) {
    std::string_view v(env);
    if (unicode::is_valid_utf8(v) && !unicode::trim(v).empty()) {
      return std::string(unicode::trim(v));
    }
  }
  auto stored = secret::lookup(entry_of(source), source.keyring_limit);
  if (!stored) {
    // The token is looked up for every recording, routing decision and
    // rewrite; a store that stays unreadable would otherwise fill the log.
    // Process-wide cell: once warned, later failures of this run are quiet.
    static std::atomic_flag warned;
    if (!warned.test_and_set()) {
      log::warn(kTarget, "failed to read STT token from keyring",
                {log::display("error", stored.error().outermost())});
    }
    return std::nullopt;
  }
  if (!*stored) return std::nullopt;
  std::string_view t = unicode::trim(**stored);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

Status store_personal_token(std::string_view token, const TokenSource& source) {
  std::string_view t = unicode::trim(token);
  if (t.empty()) return fail(std::string(kEmptyToken));
  if (has_control(t)) return fail(std::string(kBadToken));
  if (source.service.empty() || source.user.empty()) {
    return fail(with_context(Error("empty credential entry name"), std::string(kOpenFailed)));
  }
  auto ok = secret::store(entry_of(source), t, kLabel, source.keyring_limit);
  if (!ok) return fail(with_context(std::move(ok).error(), std::string(kStoreFailed)));
  return {};
}

Status delete_personal_token(const TokenSource& source) {
  if (source.service.empty() || source.user.empty()) {
    return fail(with_context(Error("empty credential entry name"), std::string(kOpenFailed)));
  }
  // A failed deletion is no error: the token is gone or cannot be read
  // either. A store that did not answer may still hold it: that is said.
  Status cleared = secret::clear(entry_of(source), source.keyring_limit);
  if (!cleared && cleared.error().kind == secret::kTimedOut) {
    return fail(with_context(std::move(cleared).error(), std::string(kDeleteFailed)));
  }
  return {};
}

std::string normalized_base(const std::optional<std::string>& base) {
  if (!base) return {};
  return api_base_of(*base);
}

bool has_personal_credentials(const std::optional<std::string>& base, const TokenSource& source) {
  if (normalized_base(base).empty()) return false;
  return load_personal_token(source).has_value();
}

Result<Credentials> request_credentials(const std::optional<std::string>& base,
                                        const TokenSource& source) {
  std::string b = normalized_base(base);
  if (b.empty()) return fail(std::string(kNoBase));
  auto token = load_personal_token(source);
  if (!token) return fail(std::string(kNoToken));
  if (has_control(*token)) return fail(std::string(kBadToken));
  return Credentials{std::move(b), std::move(*token)};
}

}  // namespace orlisk
