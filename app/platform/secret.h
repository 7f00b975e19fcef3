// The desktop's credential store (the Secret Service, through libsecret):
// one secret per (service, user) pair in the default collection.
//
// With no Secret Service on the session bus every call fails with the
// library's reason; nothing here logs, and no message ever holds a secret.
//
//   auto s = secret::lookup({"com.orlisk.app", "stt_proxy_token"});
//   if (s && *s) use(**s);
//
// Thread rule: blocking D-Bus calls on a private main context; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk::secret {

// One entry, found by its two attributes "service" and "user".
struct Entry {
  std::string service;
  std::string user;
};

// The stored secret, or nothing when no item matches or the keyring is
// locked (lookups never raise an unlock prompt). Fails when the store cannot
// be reached or the entry names are empty.
Result<std::optional<std::string>> lookup(const Entry& entry);
// Stores (or replaces) the secret under `label`. Fails as lookup does.
Status store(const Entry& entry, std::string_view secret, std::string_view label);
// Removes the secret; a missing item is no error. Fails as lookup does.
Status clear(const Entry& entry);

}  // namespace orlisk::secret
