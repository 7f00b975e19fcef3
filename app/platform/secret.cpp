#include "app/platform/secret.h"

#include <libsecret/secret.h>

#include <memory>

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

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
struct SecretDeleter {
  void operator()(gchar* s) const { secret_password_free(s); }
};

Error from_gerror(GError* raw) {
  std::unique_ptr<GError, GErrorDeleter> e(raw);
  return Error(e && e->message ? e->message : "unknown credential store error");
}

Status check(const Entry& entry) {
  if (entry.service.empty() || entry.user.empty()) return fail("empty credential entry name");
  return {};
}

}  // namespace

Result<std::optional<std::string>> lookup(const Entry& entry) {
  if (auto ok = check(entry); !ok) return fail(std::move(ok).error());
  GError* err = nullptr;
  std::unique_ptr<gchar, SecretDeleter> value(secret_password_lookup_sync(
      schema(), nullptr, &err, "service", entry.service.c_str(), "user", entry.user.c_str(),
      nullptr));
  if (err != nullptr) return fail(from_gerror(err));
  if (!value) return std::optional<std::string>();
  return std::optional<std::string>(value.get());
}

Status store(const Entry& entry, std::string_view secret, std::string_view label) {
  if (auto ok = check(entry); !ok) return ok;
  GError* err = nullptr;
  std::string s(secret), l(label);
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, l.c_str(),
                                           s.c_str(), nullptr, &err, "service",
                                           entry.service.c_str(), "user", entry.user.c_str(),
                                           nullptr);
  if (err != nullptr) return fail(from_gerror(err));
  if (!ok) return fail("credential store refused the secret");
  return {};
}

Status clear(const Entry& entry) {
  if (auto ok = check(entry); !ok) return ok;
  GError* err = nullptr;
  secret_password_clear_sync(schema(), nullptr, &err, "service", entry.service.c_str(), "user",
                             entry.user.c_str(), nullptr);
  if (err != nullptr) return fail(from_gerror(err));
  return {};
}

}  // namespace orlisk::secret
