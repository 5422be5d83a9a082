#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "auth/records.hpp"
#include "lib/async_mutex.hpp"

namespace varqo::auth {

// Managed state of the backend sign-in callback servers: callback port -> the
// session pair received on it, if any. Shared by reference; lives for the
// whole run. The mutex is held for one map operation at a time.
struct OAuthState {
  AsyncMutex mutex;
  std::map<std::uint16_t, std::optional<OAuthCallbackOutput>> results;
};

}  // namespace varqo::auth
