#include "support/silent_secret_service.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <atomic>

namespace orlisk::test {

SilentSecretService::SilentSecretService() {
  static std::atomic<int> made{0};
  name_ = "com.orlisk.test.SilentSecrets.p" + std::to_string(getpid()) + "n" +
          std::to_string(made.fetch_add(1));
  GErrorSlot err;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
  if (!address) {
    ADD_FAILURE() << "no session bus: " << err.message_or("?");
    return;
  }
  connection_.reset(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, err.out()));
  if (!connection_) {
    ADD_FAILURE() << "cannot connect to the session bus: " << err.message_or("?");
    return;
  }
  // Added before the name is owned, so that no call can get an answer.
  filter_ = g_dbus_connection_add_filter(connection_.get(), &drop_calls, this, nullptr);
  GlibPtr<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name_.c_str(), 4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, err.out()));
  if (!reply) {
    ADD_FAILURE() << "cannot own " << name_ << ": " << err.message_or("?");
    return;
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  EXPECT_EQ(answer, 1u) << "not the primary owner of " << name_;
  redirect_.emplace("SECRET_SERVICE_BUS_NAME", name_);
  // The store the process reached before, if any, is cached: the next call
  // looks the name up again.
  secret_service_disconnect();
}

SilentSecretService::~SilentSecretService() {
  if (redirect_) {
    redirect_.reset();
    secret_service_disconnect();
  }
  if (!connection_) return;
  // Closed first: no message reaches the filter after that.
  (void)g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  g_dbus_connection_remove_filter(connection_.get(), filter_);
}

GDBusMessage* SilentSecretService::drop_calls(GDBusConnection*, GDBusMessage* message,
                                              gboolean incoming, gpointer data) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return message;
  }
  static_cast<SilentSecretService*>(data)->calls_.fetch_add(1);
  g_object_unref(message);
  return nullptr;
}

}  // namespace orlisk::test
