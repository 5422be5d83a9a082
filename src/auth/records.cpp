/*
 * Builds each sign-in answer as one compact JSON object, appending members to a single string in a
 * fixed order.
 */
#include "auth/records.hpp"

#include "lib/json_write.hpp"

namespace varqo::auth {
namespace {

void member(std::string& out, std::string_view key, std::string_view value) {
  // A length of 1 means only the opening brace is there, so the first member gets no comma; keys
  // are copied unescaped.
  out += out.size() == 1 ? "\"" : ",\"";
  out += key;
  out += "\":";
  json::write_string(out, value);
}

}  // namespace

std::string to_json(const LoginOutput& output) {
  std::string out = "{";
  member(out, "email", output.email);
  member(out, "name", output.name);
  member(out, "accessToken", output.accessToken);
  return out + "}";
}

std::string to_json(const OAuthServerOutput& output) {
  // The port goes out as a bare number, which member() cannot write.
  std::string out = "{\"port\":" + std::to_string(output.port);
  out += ",\"state\":";
  json::write_string(out, output.state);
  return out + "}";
}

std::string to_json(const OAuthCallbackOutput& output) {
  std::string out = "{";
  member(out, "userId", output.userId);
  member(out, "secret", output.secret);
  return out + "}";
}

}  // namespace varqo::auth
