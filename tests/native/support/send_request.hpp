#pragma once

// make_request run to its end from a test's thread.

#include <chrono>
#include <utility>

#include "request/make_request.hpp"
#include "support/run_task.hpp"

namespace varqo::testing {

inline Result<request::ResponseOutput> send(
    request::RequestInput input, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return run(request::make_request(std::move(input), limit));
}

}  // namespace varqo::testing
