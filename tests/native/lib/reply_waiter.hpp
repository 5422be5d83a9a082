/*
 * Turns the callback style of dispatch_command into a blocking call: the reply callback fulfils a
 * promise, and the caller waits on its future up to the limit.
 */
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "lib/commands.hpp"

namespace varqo::testing {

// Dispatches a call and waits (bounded) for its one reply.
inline Reply call_and_wait(const std::string& name, std::optional<nlohmann::json> args,
                           const ManagedState& state = {},
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
  // Shared ownership lets a reply that comes after the timeout still find a live promise.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  CommandCall call{name, std::move(args), [promise](Reply r) { promise->set_value(std::move(r)); }};
  if (!dispatch_command(std::move(call), state)) throw std::runtime_error("not dispatched: " + name);
  if (future.wait_for(limit) != std::future_status::ready) throw std::runtime_error("no reply: " + name);
  return future.get();
}

}  // namespace varqo::testing
