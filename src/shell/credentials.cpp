/*
 * Keeps named secrets in the desktop's secret service through libsecret, finding each by its name
 * attribute. The calls block until the service answers, so they should not run on the GTK main
 * thread.
 */
#include "shell/credentials.hpp"

#include <libsecret/secret.h>

namespace varqo::shell {
namespace {

// The schema name and its attribute are part of how stored items are found, so changing either
// would leave existing secrets out of reach.
const SecretSchema* schema() {
  static const SecretSchema value = {
      "com.varqo.app.Credential",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &value;
}

// Takes ownership of the error: the message is copied before the error is freed, so the caller
// must not use the pointer again.
CredentialError take_error(GError* error) {
  CredentialError out{error && error->message ? error->message : "credential store failure"};
  if (error) g_error_free(error);
  return out;
}

}  // namespace

std::variant<std::optional<std::string>, CredentialError> read_credential(std::string_view name) {
  const std::string key(name);
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
  if (error) return take_error(error);
  // Null without an error means nothing is stored under this name, which is not a failure.
  if (!secret) return std::optional<std::string>{};
  std::string value(secret);
  secret_password_free(secret);
  return std::optional<std::string>{std::move(value)};
}

std::optional<CredentialError> write_credential(std::string_view name, std::string_view value) {
  const std::string key(name), secret(value), label = "Varqo: " + key;
  GError* error = nullptr;
  // Storing under a name that already exists replaces the old secret.
  secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                             nullptr, &error, "name", key.c_str(), nullptr);
  if (error) return take_error(error);
  return std::nullopt;
}

std::optional<CredentialError> delete_credential(std::string_view name) {
  const std::string key(name);
  GError* error = nullptr;
  // Deleting a name that is not stored sets no error, so it counts as success.
  secret_password_clear_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
  if (error) return take_error(error);
  return std::nullopt;
}

}  // namespace varqo::shell
