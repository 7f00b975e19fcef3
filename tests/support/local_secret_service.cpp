/*
 * Answers Secret Service calls on a session bus connection of its own, with the items kept in a
 * Keyring. A connection filter receives the method calls and either answers them at once or queues
 * them while holding is on; resume() later sends the queue down the same answering path. That path
 * builds a reply from the interface, member and object path of the call, then sends it unless the
 * service has stopped. The session list and the queue share one lock, which must not be held while
 * a reply is built, since building it takes that lock again.
 */
#include "support/local_secret_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace orlisk::test {
namespace {

constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kSessionInterface = "org.freedesktop.Secret.Session";
constexpr const char* kItemsPath = "/org/freedesktop/secrets/collection/login/i";
constexpr const char* kSessionsPath = "/org/freedesktop/secrets/session/s";

using Variant = GlibPtr<GVariant, g_variant_unref>;

// The "&s" formats lend pointers into dict, so the text is copied into the map and the result may
// outlive the variant. If a key is repeated, its last value wins.
Keyring::Attributes attributes_of(GVariant* dict) {
  Keyring::Attributes attributes;
  GVariantIter it;
  g_variant_iter_init(&it, dict);
  const gchar* key = nullptr;
  const gchar* value = nullptr;
  while (g_variant_iter_next(&it, "{&s&s}", &key, &value)) attributes[key] = value;
  return attributes;
}

// The result is a floating reference, which the builder or tuple it is put into takes over. The
// same holds for the two helpers below, so callers must not unref these values themselves.
GVariant* attributes_variant(const Keyring::Attributes& attributes) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [k, v] : attributes) g_variant_builder_add(&b, "{ss}", k.c_str(), v.c_str());
  return g_variant_builder_end(&b);
}

// Copies the bytes by length, so a secret may contain zero bytes.
GVariant* bytes_variant(const std::string& bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

GVariant* paths_variant(const std::vector<std::string>& paths) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("ao"));
  for (const std::string& p : paths) g_variant_builder_add(&b, "o", p.c_str());
  return g_variant_builder_end(&b);
}

GDBusMessage* error_reply(GDBusMessage* call, const char* name, const std::string& text) {
  return g_dbus_message_new_method_error_literal(call, name, text.c_str());
}

// The message takes over body when it is floating; the caller owns the returned reply.
GDBusMessage* reply_with(GDBusMessage* call, GVariant* body) {
  GDBusMessage* reply = g_dbus_message_new_method_reply(call);
  g_dbus_message_set_body(reply, body);
  return reply;
}

}  // namespace

std::optional<std::string> Keyring::secret_of(const Attributes& attributes) const {
  std::vector<Item> found = matching(attributes);
  if (found.empty()) return std::nullopt;
  // With several matches the one added first wins, because matching() keeps the order of
  // insertion.
  return found.front().secret;
}

std::string Keyring::put(const Attributes& attributes, const std::string& label,
                         const std::string& secret) {
  std::lock_guard lock(mu_);
  for (Item& item : items_) {
    // Replacing needs exactly equal attributes, unlike the subset test in matching(). With {a=1,
    // b=2} stored, putting {a=1} adds a second item. A replaced item keeps its path, so paths that
    // clients already hold stay valid.
    if (item.attributes == attributes) {
      item.label = label;
      item.secret = secret;
      return item.path;
    }
  }
  // The counter only goes up and removal leaves it alone, so the path of a deleted item is not
  // given to a new one.
  items_.push_back({kItemsPath + std::to_string(++made_), attributes, label, secret});
  return items_.back().path;
}

std::vector<Keyring::Item> Keyring::matching(const Attributes& attributes) const {
  std::lock_guard lock(mu_);
  std::vector<Item> found;
  for (const Item& item : items_) {
    // An item matches when it has all the wanted pairs, whatever else it carries: {a=1, b=2}
    // matches {a=1} but not {a=1, c=3}. An empty query matches every item.
    if (std::ranges::all_of(attributes, [&](const auto& kv) {
          auto it = item.attributes.find(kv.first);
          return it != item.attributes.end() && it->second == kv.second;
        })) {
      found.push_back(item);
    }
  }
  return found;
}

// Returns a copy, so the caller can go on using the item after the lock is released, even if it is
// removed meanwhile.
std::optional<Keyring::Item> Keyring::at(const std::string& path) const {
  std::lock_guard lock(mu_);
  for (const Item& item : items_) {
    if (item.path == path) return item;
  }
  return std::nullopt;
}

bool Keyring::remove(const std::string& path) {
  std::lock_guard lock(mu_);
  return std::erase_if(items_, [&](const Item& i) { return i.path == path; }) > 0;
}

// The process id keeps parallel test processes apart and the counter separates calls within one.
// For process 4321 the first name ends in ".p4321n0"; the leading letter is needed because an
// element of a bus name may not start with a digit.
std::string private_bus_name(const std::string& what) {
  static std::atomic<int> made{0};
  return "com.orlisk.test." + what + ".p" + std::to_string(getpid()) + "n" +
         std::to_string(made.fetch_add(1));
}

LocalSecretService::LocalSecretService(std::string name, Keyring& keyring, bool held)
    : name_(std::move(name)), keyring_(keyring) {
  // Set before the filter exists, so not even the first call can get past the hold.
  if (held) holding_ = "";
  GErrorSlot err;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
  if (!address) {
    // The failure marks the test as failed but does not throw. The object stays without a
    // connection, which stop() allows for.
    ADD_FAILURE() << "no session bus: " << err.message_or("?");
    return;
  }
  // A private connection, not GLib's shared one, gives the service a bus identity separate from
  // the client under test and lets stop() close it without cutting off other users.
  connection_.reset(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, err.out()));
  if (!connection_) {
    ADD_FAILURE() << "cannot connect to the session bus: " << err.message_or("?");
    return;
  }
  // Added before the name is owned, so that every call sent to the name
  // meets it.
  filter_ = g_dbus_connection_add_filter(connection_.get(), &on_message, this, nullptr);
  Variant reply(g_dbus_connection_call_sync(
      connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name_.c_str(), 4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, err.out()));
  if (!reply) {
    ADD_FAILURE() << "cannot own " << name_ << ": " << err.message_or("?");
    return;
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  // 1 is the bus's answer for primary owner. As queueing is refused, a name that is already taken
  // gives another code at once.
  EXPECT_EQ(answer, 1u) << "not the primary owner of " << name_;
}

LocalSecretService::~LocalSecretService() { stop(); }

void LocalSecretService::stop() {
  // The exchange lets only the first caller through, so the destructor does nothing more after an
  // explicit stop().
  if (!connection_ || stopped_.exchange(true)) return;
  // Closed first: no message reaches the filter after that. The connection
  // object itself stays until the store goes, for an answer still being sent.
  (void)g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  g_dbus_connection_remove_filter(connection_.get(), filter_);
  // Calls still held are dropped here without an answer.
  std::lock_guard lock(mu_);
  held_.clear();
  sessions_.clear();
}

void LocalSecretService::hold(const std::string& method) {
  std::lock_guard lock(mu_);
  // A name starts the hold at the first call to that member, an empty name at the next call of any
  // kind. Without a value nothing new is held.
  holding_ = method;
}

void LocalSecretService::resume() {
  std::vector<GObjectPtr<GDBusMessage>> held;
  {
    std::lock_guard lock(mu_);
    // The hold is lifted and the queue emptied under one lock, so an arriving call sees either
    // both or neither and cannot be left behind in the queue.
    holding_.reset();
    held.swap(held_);
  }
  // Answered after the lock is released, because reply_to() takes it to look at the sessions.
  for (auto& call : held) answer(call.get());
}

int LocalSecretService::held() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(held_.size());
}

int LocalSecretService::open_sessions() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(sessions_.size());
}

GDBusMessage* LocalSecretService::on_message(GDBusConnection*, GDBusMessage* message,
                                             gboolean incoming, gpointer data) {
  // Returning the message lets GDBus process it as usual. Outgoing messages need that, and so do
  // replies to this connection's own calls, such as RequestName.
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return message;
  }
  auto* self = static_cast<LocalSecretService*>(data);
  // Counted on arrival, so calls that are then held are included.
  self->calls_.fetch_add(1);
  // The filter owns the message it is given. Returning null below tells GDBus that it was
  // consumed, so GDBus sends no default error reply of its own.
  GObjectPtr<GDBusMessage> call(message);
  {
    std::lock_guard lock(self->mu_);
    // Once one call is held, every later one waits behind it.
    if (!self->held_.empty() ||
        (self->holding_ &&
         (self->holding_->empty() || *self->holding_ == g_dbus_message_get_member(message)))) {
      self->held_.push_back(std::move(call));
      return nullptr;
    }
  }
  self->answer(call.get());
  return nullptr;
}

void LocalSecretService::answer(GDBusMessage* call) {
  GObjectPtr<GDBusMessage> reply(reply_to(call));
  // A call may still be in progress when stop() runs. Its reply is then dropped, but a change it
  // made to the keyring remains.
  if (stopped_) return;
  (void)g_dbus_connection_send_message(connection_.get(), reply.get(),
                                       G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
}

GDBusMessage* LocalSecretService::reply_to(GDBusMessage* call) {
  // D-Bus allows a method call without an interface, so that field is checked for null; member and
  // path are mandatory in a call.
  const std::string interface =
      g_dbus_message_get_interface(call) ? g_dbus_message_get_interface(call) : "";
  const std::string member = g_dbus_message_get_member(call);
  const std::string path = g_dbus_message_get_path(call);
  GVariant* body = g_dbus_message_get_body(call);
  // Takes the lock only for the lookup, so it must not be used where the lock is already held.
  auto open = [&](const std::string& session) {
    std::lock_guard lock(mu_);
    return sessions_.contains(session);
  };
  const std::string no_session = "org.freedesktop.Secret.Error.NoSession";

  if (interface == "org.freedesktop.DBus.Properties" && member == "GetAll") {
    const gchar* of = nullptr;
    g_variant_get(body, "(&s)", &of);
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    // Any other interface, or an item path that is not in the keyring, gets an empty dictionary
    // and not an error.
    if (std::string(of) == kServiceInterface) {
      g_variant_builder_add(&b, "{sv}", "Collections", paths_variant({}));
    } else if (auto item = keyring_.at(path); item && std::string(of) == kItemInterface) {
      g_variant_builder_add(&b, "{sv}", "Locked", g_variant_new_boolean(FALSE));
      g_variant_builder_add(&b, "{sv}", "Attributes", attributes_variant(item->attributes));
      g_variant_builder_add(&b, "{sv}", "Label", g_variant_new_string(item->label.c_str()));
      g_variant_builder_add(&b, "{sv}", "Created", g_variant_new_uint64(0));
      g_variant_builder_add(&b, "{sv}", "Modified", g_variant_new_uint64(0));
    }
    // Given a builder's address for the array, g_variant_new() finishes the builder itself, so
    // there is no separate end call.
    return reply_with(call, g_variant_new("(a{sv})", &b));
  }
  if (interface == kServiceInterface && member == "OpenSession") {
    const gchar* algorithm = nullptr;
    g_variant_get(body, "(&sv)", &algorithm, nullptr);
    // Plain sessions carry the secret bytes as they are, with no key exchange. A client that asks
    // for an encrypted session first gets this error and can try again with plain.
    if (std::string(algorithm) != "plain") {
      return error_reply(call, "org.freedesktop.DBus.Error.NotSupported", "plain sessions only");
    }
    std::string session;
    {
      std::lock_guard lock(mu_);
      session = kSessionsPath + std::to_string(++sessions_made_);
      sessions_.insert(session);
    }
    return reply_with(call, g_variant_new("(vo)", g_variant_new_string(""), session.c_str()));
  }
  if (interface == kServiceInterface && member == "SearchItems") {
    Variant dict(g_variant_get_child_value(body, 0));
    std::vector<std::string> found;
    for (const Keyring::Item& item : keyring_.matching(attributes_of(dict.get()))) {
      found.push_back(item.path);
    }
    // The two arrays are the unlocked and the locked matches. Items here are reported as unlocked
    // throughout, so the second is empty.
    return reply_with(call, g_variant_new("(@ao@ao)", paths_variant(found), paths_variant({})));
  }
  if (interface == kServiceInterface && member == "GetSecrets") {
    Variant items(g_variant_get_child_value(body, 0));
    const gchar* session = nullptr;
    // The session path is borrowed from the body and stays valid as long as the call does.
    g_variant_get_child(body, 1, "&o", &session);
    if (!open(session)) return error_reply(call, no_session.c_str(), "no such session");
    std::vector<std::string> paths;
    GVariantIter it;
    g_variant_iter_init(&it, items.get());
    const gchar* p = nullptr;
    while (g_variant_iter_next(&it, "&o", &p)) paths.emplace_back(p);
    return secret_reply(call, session, paths);
  }
  if (interface == kCollectionInterface && member == "CreateItem") {
    Variant properties(g_variant_get_child_value(body, 0));
    Variant secret(g_variant_get_child_value(body, 1));
    const gchar* session = nullptr;
    g_variant_get_child(secret.get(), 0, "&o", &session);
    if (!open(session)) return error_reply(call, no_session.c_str(), "no such session");
    // A secret is a tuple of session, parameters, value and content type, so child 2 holds the
    // secret bytes.
    Variant value(g_variant_get_child_value(secret.get(), 2));
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value.get(), &size, 1));
    // The lookup gives null when the property is missing or has another type; the item is then
    // stored with no attributes, or with an empty label.
    Variant attributes(g_variant_lookup_value(
        properties.get(), "org.freedesktop.Secret.Item.Attributes", G_VARIANT_TYPE("a{ss}")));
    Variant label(g_variant_lookup_value(properties.get(), "org.freedesktop.Secret.Item.Label",
                                         G_VARIANT_TYPE_STRING));
    const std::string item = keyring_.put(
        attributes ? attributes_of(attributes.get()) : Keyring::Attributes{},
        label ? g_variant_get_string(label.get(), nullptr) : "", std::string(bytes, size));
    // "/" in the prompt position tells the client that no prompt is needed and the item is already
    // stored. Delete answers in the same way.
    return reply_with(call, g_variant_new("(oo)", item.c_str(), "/"));
  }
  if (interface == kItemInterface && member == "Delete") {
    // The call is addressed to the item's own object path, so that path selects what to remove.
    if (!keyring_.remove(path)) {
      return error_reply(call, "org.freedesktop.Secret.Error.NoSuchObject", "no such item");
    }
    return reply_with(call, g_variant_new("(o)", "/"));
  }
  if (interface == kSessionInterface && member == "Close") {
    std::lock_guard lock(mu_);
    // A session closes through its own path. Closing it a second time is an error, and later calls
    // that name it are refused.
    if (sessions_.erase(path) == 0) return error_reply(call, no_session.c_str(), "no such session");
    return g_dbus_message_new_method_reply(call);
  }
  // An explicit error makes the client fail at once and names the call, where silence would leave
  // it waiting for its timeout.
  return error_reply(call, "org.freedesktop.DBus.Error.UnknownMethod",
                     "not answered here: " + interface + "." + member);
}

GDBusMessage* LocalSecretService::secret_reply(GDBusMessage* call, const std::string& session,
                                               const std::vector<std::string>& paths) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{o(oayays)}"));
  for (const std::string& path : paths) {
    auto item = keyring_.at(path);
    // An item deleted since the client learned its path is left out; the others are still
    // returned.
    if (!item) continue;
    g_variant_builder_add(&b, "{o(o@ay@ays)}", path.c_str(), session.c_str(), bytes_variant(""),
                          bytes_variant(item->secret), "text/plain");
  }
  return reply_with(call, g_variant_new("(a{o(oayays)})", &b));
}

}  // namespace orlisk::test
