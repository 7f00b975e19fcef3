// A credential store that never answers: a connection of its own to the
// session bus that owns a well-known name of its own and drops every method
// call sent to it unanswered, as a hung keyring daemon or an unlock prompt
// that cannot be shown leave their callers. While it lives, the process's
// credential calls go to it: it sets libsecret's SECRET_SERVICE_BUS_NAME
// and lets go of libsecret's cached store, and puts both back when it goes.
//
//   test::SilentSecretService silent;
//   auto r = secret::lookup(entry, 300ms);  // fails at the limit
//
// Thread rule: the calls are dropped on the connection's own worker thread;
// make and destroy it while no credential call runs; calls() from any
// thread.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <optional>
#include <string>

#include "app/platform/glib_ptr.h"
#include "support/env_var.h"

namespace orlisk::test {

class SilentSecretService {
 public:
  // Connects and takes the name; a failure fails the test that made it.
  SilentSecretService();
  ~SilentSecretService();
  SilentSecretService(const SilentSecretService&) = delete;
  SilentSecretService& operator=(const SilentSecretService&) = delete;

  // How many method calls reached it (and were dropped).
  int calls() const { return calls_.load(); }

 private:
  static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                  gpointer data);

  std::string name_;
  std::atomic<int> calls_{0};
  std::optional<EnvVar> redirect_;
  GObjectPtr<GDBusConnection> connection_;
  guint filter_ = 0;
};

}  // namespace orlisk::test
