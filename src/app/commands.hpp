#pragma once

#include <string_view>

#include "app/app_state.hpp"
#include "lib/command.hpp"

namespace varqo {

// True when `name` is one of the page commands.
bool is_command(std::string_view name);

// Starts the command as its own task on the runtime and answers true at once,
// or answers false (without replying) when the name is not a command.
bool dispatch_command(CommandCall call, const AppState& state);

}  // namespace varqo
