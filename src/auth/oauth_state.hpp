#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "lib/async_mutex.hpp"
#include "lib/runtime.hpp"

namespace varqo::auth {

// The pair that a backend sign-in hands back on a loopback callback or in a
// login window.
struct OAuthCallbackOutput {
  std::string userId;
  std::string secret;
};

// The sign-in callback servers' results: callback port -> the pair received
// on it, if any. One per run, shared by reference.
struct OAuthState {
  OAuthState() : mutex(runtime_executor()) {}

  AsyncMutex mutex;
  std::map<std::uint16_t, std::optional<OAuthCallbackOutput>> results;
};

}  // namespace varqo::auth
