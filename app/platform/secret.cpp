#include "app/platform/secret.h"

// The session path of a service object (libsecret's secret-paths.h, which
// asks to be acknowledged as less settled than the rest).
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/platform/glib_ptr.h"

namespace orlisk::secret {
namespace {

// How long a call given up at its limit may still take to come back
// cancelled. libsecret cancels a prompt by asking the store to dismiss it,
// and a store that never answers never answers that either: past this the
// call is abandoned on its private context, which nothing runs any more.
constexpr guint kAbandonAfterMs = 500;

// Matching ignores the schema name, so an item stored by another tool with
// the same two attributes (secret-tool, say) is found too.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.orlisk.app.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

void free_item_list(GList* items) { g_list_free_full(items, g_object_unref); }

using Attributes = GlibPtr<GHashTable, g_hash_table_unref>;

// The entry's attributes; the table borrows the entry's strings.
Attributes attributes_of(const Entry& entry) {
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("user"),
                      const_cast<char*>(entry.user.c_str()));
  return table;
}

std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " с";
  return std::to_string(limit.count()) + " мс";
}

Status check(const Entry& entry) {
  if (entry.service.empty() || entry.user.empty()) return fail("empty credential entry name");
  return {};
}

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// One call to the store: its asynchronous steps run on a private main
// context pushed as the calling thread's default (so the library's
// callbacks come back here), and whatever step runs when the time limit
// passes is cancelled. Every object of the call is made and released on
// this context, and the destructor runs what their release left queued
// there (the library frees some of its closures only from the context they
// were made on) before the context goes.
class LimitedCall {
 public:
  explicit LimitedCall(std::chrono::milliseconds limit)
      : limit_(limit),
        context_(g_main_context_new()),
        cancellable_(g_cancellable_new()),
        limit_source_(g_timeout_source_new(
            static_cast<guint>(std::max<std::int64_t>(limit.count(), 0)))) {
    g_main_context_push_thread_default(context_.get());
    g_source_set_callback(limit_source_.get(), &on_limit, this, nullptr);
    g_source_attach(limit_source_.get(), context_.get());
  }
  ~LimitedCall() {
    g_source_destroy(limit_source_.get());
    if (abandon_source_) g_source_destroy(abandon_source_.get());
    // Without blocking: an abandoned step may never come back.
    while (g_main_context_iteration(context_.get(), FALSE)) answer_.reset();
    answer_.reset();
    g_main_context_pop_thread_default(context_.get());
  }
  LimitedCall(const LimitedCall&) = delete;
  LimitedCall& operator=(const LimitedCall&) = delete;

  // Starts one step and runs the context until it has answered. Nothing
  // when the step was abandoned (see kAbandonAfterMs).
  GObjectPtr<GAsyncResult> step(const Start& start) {
    answer_.reset();
    start(cancellable_.get(), &on_result, this);
    while (!answer_ && !abandoned_) g_main_context_iteration(context_.get(), TRUE);
    return std::move(answer_);
  }

  bool timed_out() const { return timed_out_; }

  // The error of a step that failed with `error` (or was abandoned): the
  // time limit's when it passed, else the library's reason.
  Error error_of(const GErrorSlot& error) const {
    if (timed_out_) return Error(kTimedOut, std::string(kTimedOutText) + limit_text(limit_));
    return Error(error.message_or("unknown credential store error"));
  }

 private:
  // The answer lands in the call, not in the frame of the step that asked:
  // an abandoned step answering while the destructor runs the context finds
  // it still there.
  static void on_result(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<LimitedCall*>(data)->answer_.reset(G_ASYNC_RESULT(g_object_ref(result)));
  }

  static gboolean on_limit(gpointer data) {
    auto* self = static_cast<LimitedCall*>(data);
    self->timed_out_ = true;
    g_cancellable_cancel(self->cancellable_.get());
    self->abandon_source_.reset(g_timeout_source_new(kAbandonAfterMs));
    g_source_set_callback(self->abandon_source_.get(), &on_abandon, self, nullptr);
    g_source_attach(self->abandon_source_.get(), self->context_.get());
    return G_SOURCE_REMOVE;
  }

  static gboolean on_abandon(gpointer data) {
    static_cast<LimitedCall*>(data)->abandoned_ = true;
    return G_SOURCE_REMOVE;
  }

  const std::chrono::milliseconds limit_;
  GlibPtr<GMainContext, g_main_context_unref> context_;
  GObjectPtr<GCancellable> cancellable_;
  GlibPtr<GSource, g_source_unref> limit_source_;
  GlibPtr<GSource, g_source_unref> abandon_source_;
  // Touched only on the calling thread, by the sources of its context.
  GObjectPtr<GAsyncResult> answer_;
  bool timed_out_ = false;
  bool abandoned_ = false;
};

// A service object of the call's own with its own session, never
// libsecret's shared one: that one lives on, bound to the first call's
// context, which nothing runs afterwards, so it never learns that the store
// went away and keeps calling the old one ("NoSession", "The name :1.0 was
// not provided by any .service files") once a new store has taken the
// name. Each call asks for the name's owner now and reaches the store that
// runs now.
Result<GObjectPtr<SecretService>> open_service(LimitedCall& call) {
  GObjectPtr<GAsyncResult> result =
      call.step([](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, cb, d);
      });
  GErrorSlot err;
  if (!result) return fail(call.error_of(err));
  GObjectPtr<SecretService> service(secret_service_open_finish(result.get(), err.out()));
  if (!service) return fail(call.error_of(err));
  return service;
}

// Ends the call's session: the store keeps every session a client opened
// until the client leaves the bus, and the program asks on every recording.
// Within the limit the answer is waited for; past it the store is not
// answering, and the message is only written out to the bus (the process's
// shared connection may close with this call's last reference, and a
// message still queued on it would be lost). A failure is no failure of
// the call.
void close_session(LimitedCall& call, SecretService* service) {
  const gchar* session = secret_service_get_session_dbus_path(service);
  if (session == nullptr) return;
  GDBusProxy* proxy = G_DBUS_PROXY(service);
  GDBusConnection* bus = g_dbus_proxy_get_connection(proxy);
  auto send = [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
    g_dbus_connection_call(bus, g_dbus_proxy_get_name(proxy), session,
                           "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, c, cb, d);
  };
  if (call.timed_out()) {
    send(nullptr, nullptr, nullptr);
    (void)g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return;
  }
  GObjectPtr<GAsyncResult> result = call.step(send);
  if (!result) return;
  GErrorSlot err;
  GlibPtr<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_finish(bus, result.get(), err.out()));
}

// Runs `body` against a service object opened for it as one call within
// `limit`, then ends the session.
template <class T>
Result<T> with_service(std::chrono::milliseconds limit,
                       const std::function<Result<T>(LimitedCall&, SecretService*)>& body) {
  LimitedCall call(limit);
  Result<GObjectPtr<SecretService>> service = open_service(call);
  if (!service) return fail(std::move(service).error());
  Result<T> outcome = body(call, service->get());
  close_session(call, service->get());
  return outcome;
}

}  // namespace

Result<std::optional<std::string>> lookup(const Entry& entry, std::chrono::milliseconds limit) {
  if (auto ok = check(entry); !ok) return fail(std::move(ok).error());
  return with_service<std::optional<std::string>>(
      limit, [&](LimitedCall& call, SecretService* service) -> Result<std::optional<std::string>> {
        Attributes attributes = attributes_of(entry);
        // Without SECRET_SEARCH_UNLOCK a locked item comes back without its
        // secret instead of raising an unlock prompt that would stall the
        // caller (the dictation loop asks on every recording).
        GObjectPtr<GAsyncResult> result =
            call.step([&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
              secret_service_search(service, schema(), attributes.get(), SECRET_SEARCH_LOAD_SECRETS,
                                    c, cb, d);
            });
        GErrorSlot err;
        if (!result) return fail(call.error_of(err));
        GlibPtr<GList, free_item_list> items(
            secret_service_search_finish(service, result.get(), err.out()));
        if (err) return fail(call.error_of(err));
        for (GList* it = items.get(); it != nullptr; it = it->next) {
          GlibPtr<SecretValue, secret_value_unref> value(
              secret_item_get_secret(static_cast<SecretItem*>(it->data)));
          if (!value) continue;
          const gchar* text = secret_value_get_text(value.get());
          if (text != nullptr) return std::optional<std::string>(text);
        }
        return std::optional<std::string>();
      });
}

Status store(const Entry& entry, std::string_view secret, std::string_view label,
             std::chrono::milliseconds limit) {
  if (auto ok = check(entry); !ok) return ok;
  return with_service<void>(limit, [&](LimitedCall& call, SecretService* service) -> Status {
    Attributes attributes = attributes_of(entry);
    const std::string s(secret), l(label);
    GlibPtr<SecretValue, secret_value_unref> value(secret_value_new(s.c_str(), -1, "text/plain"));
    GObjectPtr<GAsyncResult> result =
        call.step([&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_service_store(service, schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                               l.c_str(), value.get(), c, cb, d);
        });
    GErrorSlot err;
    if (!result) return fail(call.error_of(err));
    const gboolean ok = secret_service_store_finish(service, result.get(), err.out());
    if (err) return fail(call.error_of(err));
    if (!ok) return fail("credential store refused the secret");
    return {};
  });
}

Status clear(const Entry& entry, std::chrono::milliseconds limit) {
  if (auto ok = check(entry); !ok) return ok;
  return with_service<void>(limit, [&](LimitedCall& call, SecretService* service) -> Status {
    Attributes attributes = attributes_of(entry);
    GObjectPtr<GAsyncResult> result =
        call.step([&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_service_clear(service, schema(), attributes.get(), c, cb, d);
        });
    GErrorSlot err;
    if (!result) return fail(call.error_of(err));
    (void)secret_service_clear_finish(service, result.get(), err.out());
    if (err) return fail(call.error_of(err));
    return {};
  });
}

}  // namespace orlisk::secret
