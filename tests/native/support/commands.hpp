#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/commands.hpp"

namespace varqo::testing {

// Dispatches a call through the app's one command table and waits (bounded)
// for its one reply. Without a state, the call gets a fresh one of its own.
inline Reply call_and_wait(const std::string& name, std::optional<nlohmann::json> args,
                           const AppState& state = make_app_state({}),
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  CommandCall call{name, std::move(args), [promise](Reply r) { promise->set_value(std::move(r)); }};
  if (!dispatch_command(std::move(call), state))
    throw std::runtime_error("not dispatched: " + name);
  if (future.wait_for(limit) != std::future_status::ready)
    throw std::runtime_error("no reply: " + name);
  return future.get();
}

}  // namespace varqo::testing
