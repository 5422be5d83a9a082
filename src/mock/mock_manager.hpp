#pragma once

#include <map>
#include <string>

#include "lib/async_mutex.hpp"
#include "lib/runtime.hpp"

namespace varqo::mock {

// Managed state of the mock servers: running server id -> its stop signal.
// One instance lives for the whole run.
class MockManager {
 public:
  MockManager() : mutex_(runtime_executor()) {}

 private:
  AsyncMutex mutex_;
};

}  // namespace varqo::mock
