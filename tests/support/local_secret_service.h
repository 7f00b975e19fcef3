// A credential store of the test's own: a connection of its own to the
// session bus that owns a well-known name and answers the Secret Service
// calls libsecret makes (plain sessions only, one collection, no prompts).
// Its items live in a Keyring that outlives it, as a keyring daemon's file
// outlives the daemon: stop() it and make another one on the same name and
// keyring, and the process sees its store replaced (a restarted daemon)
// with the sessions it had opened gone. hold() keeps calls unanswered from
// a given one on, as a daemon stopped or hung there does, until resume()
// answers them in order; calls held when the store stops are never
// answered.
//
//   test::Keyring keyring;
//   auto first = std::make_unique<test::LocalSecretService>("com.orlisk.test.S1", keyring);
//   test::EnvVar to("SECRET_SERVICE_BUS_NAME", first->name());
//   ... first->stop(); test::LocalSecretService second(first->name(), keyring); ...
//
// Thread rule: calls are answered on the connection's own worker thread;
// every member may be called from any thread.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/platform/glib_ptr.h"

namespace orlisk::test {

// The items of a store, shared by the stores that serve it one after the
// other.
class Keyring {
 public:
  using Attributes = std::map<std::string, std::string>;
  struct Item {
    std::string path;
    Attributes attributes;
    std::string label;
    std::string secret;
  };

  // The secret of the first item whose attributes include all of these.
  std::optional<std::string> secret_of(const Attributes& attributes) const;
  // Stores an item (replacing one with equal attributes); its path.
  std::string put(const Attributes& attributes, const std::string& label,
                  const std::string& secret);

 private:
  friend class LocalSecretService;
  std::vector<Item> matching(const Attributes& attributes) const;
  std::optional<Item> at(const std::string& path) const;
  bool remove(const std::string& path);

  mutable std::mutex mu_;
  std::vector<Item> items_;  // guarded by mu_
  int made_ = 0;             // guarded by mu_
};

// A bus name no other test process uses, with `what` in it.
std::string private_bus_name(const std::string& what);

class LocalSecretService {
 public:
  // Connects and takes `name`; a failure fails the test that made it.
  // `held` holds every call from the start (see hold()).
  LocalSecretService(std::string name, Keyring& keyring, bool held = false);
  ~LocalSecretService();
  LocalSecretService(const LocalSecretService&) = delete;
  LocalSecretService& operator=(const LocalSecretService&) = delete;

  const std::string& name() const { return name_; }
  // Holds the first call of this method (of any when empty) and every call
  // after it unanswered until resume().
  void hold(const std::string& method = "");
  // Answers the held calls in the order they came and holds no more.
  void resume();
  // Leaves the bus: the name is free and the held calls are never answered.
  void stop();

  // How many method calls reached it, answered or not.
  int calls() const { return calls_.load(); }
  // How many calls it holds now.
  int held() const;
  // How many sessions are open now.
  int open_sessions() const;

 private:
  static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                  gpointer data);
  void answer(GDBusMessage* call);
  GDBusMessage* reply_to(GDBusMessage* call);
  GDBusMessage* secret_reply(GDBusMessage* call, const std::string& session,
                             const std::vector<std::string>& paths);

  std::string name_;
  Keyring& keyring_;
  std::atomic<int> calls_{0};
  mutable std::mutex mu_;
  std::optional<std::string> holding_;          // guarded by mu_: the method held, "" for all
  std::vector<GObjectPtr<GDBusMessage>> held_;  // guarded by mu_
  std::set<std::string> sessions_;              // guarded by mu_
  int sessions_made_ = 0;                       // guarded by mu_
  std::atomic<bool> stopped_{false};
  GObjectPtr<GDBusConnection> connection_;
  guint filter_ = 0;
};

}  // namespace orlisk::test
