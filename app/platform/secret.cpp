#include "app/platform/secret.h"

#include <libsecret/secret.h>

#include "app/platform/glib_ptr.h"

namespace orlisk::secret {
namespace {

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

Error from_gerror(const GErrorSlot& error) {
  return Error(error.message_or("unknown credential store error"));
}

Status check(const Entry& entry) {
  if (entry.service.empty() || entry.user.empty()) return fail("empty credential entry name");
  return {};
}

}  // namespace

Result<std::optional<std::string>> lookup(const Entry& entry) {
  if (auto ok = check(entry); !ok) return fail(std::move(ok).error());
  GErrorSlot err;
  GObjectPtr<SecretService> service(
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, err.out()));
  if (err) return fail(from_gerror(err));
  GlibPtr<GHashTable, g_hash_table_unref> attributes(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                      const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(attributes.get(), const_cast<char*>("user"),
                      const_cast<char*>(entry.user.c_str()));
  // Without SECRET_SEARCH_UNLOCK a locked item comes back without its
  // secret instead of raising an unlock prompt that would stall the caller
  // (the dictation loop asks on every recording).
  GlibPtr<GList, free_item_list> items(secret_service_search_sync(
      service.get(), schema(), attributes.get(), SECRET_SEARCH_LOAD_SECRETS, nullptr, err.out()));
  if (err) return fail(from_gerror(err));
  for (GList* it = items.get(); it != nullptr; it = it->next) {
    GlibPtr<SecretValue, secret_value_unref> value(
        secret_item_get_secret(static_cast<SecretItem*>(it->data)));
    if (!value) continue;
    const gchar* text = secret_value_get_text(value.get());
    if (text != nullptr) return std::optional<std::string>(text);
  }
  return std::optional<std::string>();
}

Status store(const Entry& entry, std::string_view secret, std::string_view label) {
  if (auto ok = check(entry); !ok) return ok;
  GErrorSlot err;
  std::string s(secret), l(label);
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, l.c_str(),
                                           s.c_str(), nullptr, err.out(), "service",
                                           entry.service.c_str(), "user", entry.user.c_str(),
                                           nullptr);
  if (err) return fail(from_gerror(err));
  if (!ok) return fail("credential store refused the secret");
  return {};
}

Status clear(const Entry& entry) {
  if (auto ok = check(entry); !ok) return ok;
  GErrorSlot err;
  secret_password_clear_sync(schema(), nullptr, err.out(), "service", entry.service.c_str(), "user",
                             entry.user.c_str(), nullptr);
  if (err) return fail(from_gerror(err));
  return {};
}

}  // namespace orlisk::secret
