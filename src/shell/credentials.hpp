#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace varqo::shell {

// Secrets of this app in the Secret Service, under the schema
// "com.varqo.app.Credential" keyed by the attribute "name", so they never
// collide with other applications' entries. Every call blocks on D-Bus: run
// it off the GTK main thread. Failures carry the store's error text.
struct CredentialError {
  std::string message;
};

std::variant<std::optional<std::string>, CredentialError> read_credential(std::string_view name);
std::optional<CredentialError> write_credential(std::string_view name, std::string_view value);
// Absent credentials are not an error.
std::optional<CredentialError> delete_credential(std::string_view name);

}  // namespace varqo::shell
