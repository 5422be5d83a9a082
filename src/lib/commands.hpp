#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace varqo {

namespace mock {
class MockManager;
}
namespace auth {
struct OAuthState;
}

// The single answer to a page command call. When `ok` is false, `json` is
// either a CommandError object or a JSON string with the bridge's refusal.
struct Reply {
  bool ok = false;
  std::string json;
};

struct CommandCall {
  std::string name;
  // The argument object, already parsed. Empty when the call carried raw
  // bytes instead of JSON.
  std::optional<nlohmann::json> args;
  // Called exactly once, from whichever thread finishes the command.
  std::function<void(Reply)> reply;
};

// The state that commands share for the whole run, created by `run`.
struct ManagedState {
  std::shared_ptr<mock::MockManager> mocks;
  std::shared_ptr<auth::OAuthState> oauth;
};

// True when `name` is one of the nine page commands.
bool is_command(std::string_view name);

// Starts the command as its own task on the runtime and answers true at once,
// or answers false (without replying) when the name is not a command.
bool dispatch_command(CommandCall call, const ManagedState& state);

// The bridge's refusal texts.
std::string not_found_text(std::string_view name);
std::string not_allowed_text(std::string_view name);

}  // namespace varqo
