// The desktop's credential store (the Secret Service, through libsecret):
// one secret per (service, user) pair in the default collection.
//
// With no Secret Service on the session bus every call fails with the
// library's reason; nothing here logs, and no message ever holds a secret.
// Every call has a time limit (kTimeLimit unless a test passes another): a
// store that never answers (a daemon that hangs, an unlock prompt that
// cannot be shown) is given up then, and the call fails with kTimedOut and
// the text of kTimedOutText; the store may still carry out what it was
// asked (a stopped daemon that resumes), so a caller says the change may not
// have been made. The store is libsecret's: the desktop's Secret Service, or
// the D-Bus name in SECRET_SERVICE_BUS_NAME (libsecret's own variable). Each
// call reaches whichever store owns that name when it starts, with a session
// of its own that it ends: a store that went away and was replaced (a
// restarted daemon, a new session) serves the next call.
//
//   auto s = secret::lookup({"com.orlisk.app", "stt_proxy_token"});
//   if (s && *s) use(**s);
//
// Thread rule: each call waits on a private main context of the calling
// thread; any thread but the UI thread (a call may take its whole limit).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk::secret {

// The kind of a call given up at its time limit.
inline constexpr int kTimedOut = 1;
// Its text, shown to the user as it is: "хранилище паролей не ответило за
// 5 с" (the limit in seconds, or in milliseconds when not whole).
inline constexpr std::string_view kTimedOutText = "хранилище паролей не ответило за ";

inline constexpr std::chrono::milliseconds kTimeLimit{5000};

// One entry, found by its two attributes "service" and "user".
struct Entry {
  std::string service;
  std::string user;
};

// The stored secret, or nothing when no item matches or the keyring is
// locked (lookups never raise an unlock prompt). Fails when the store cannot
// be reached or does not answer in time, or the entry names are empty.
Result<std::optional<std::string>> lookup(const Entry& entry,
                                          std::chrono::milliseconds limit = kTimeLimit);
// Stores (or replaces) the secret under `label`. Fails as lookup does.
Status store(const Entry& entry, std::string_view secret, std::string_view label,
             std::chrono::milliseconds limit = kTimeLimit);
// Removes the secret; a missing item is no error. Fails as lookup does.
Status clear(const Entry& entry, std::chrono::milliseconds limit = kTimeLimit);

}  // namespace orlisk::secret
