#pragma once

// The answers of the sign-in commands, written as compact JSON with their
// members in declared order.

#include <cstdint>
#include <string>

namespace varqo::auth {

// Answer of the code-flow sign-in commands.
struct LoginOutput {
  std::string email;
  std::string name;
  std::string accessToken;
};

// Answer of `start_oauth_server`.
struct OAuthServerOutput {
  std::uint16_t port = 0;
  std::string state;
};

// The session pair that a backend sign-in hands back.
struct OAuthCallbackOutput {
  std::string userId;
  std::string secret;

  bool operator==(const OAuthCallbackOutput&) const = default;
};

std::string to_json(const LoginOutput& output);
std::string to_json(const OAuthServerOutput& output);
std::string to_json(const OAuthCallbackOutput& output);

}  // namespace varqo::auth
