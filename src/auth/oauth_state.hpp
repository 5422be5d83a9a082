#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "lib/async_mutex.hpp"
#include "lib/runtime.hpp"

namespace varqo::auth {

// The pair that a backend sign-in hands back on a loopback callback.
struct OAuthCallbackResult {
  std::string user_id;
  std::string secret;
};

// Managed state of the sign-in callback servers: callback port -> the result
// received on it, if any. Shared by reference; lives for the whole run.
struct OAuthState {
  OAuthState() : mutex(runtime_executor()) {}

  AsyncMutex mutex;
  std::map<std::uint16_t, std::optional<OAuthCallbackResult>> results;
};

}  // namespace varqo::auth
