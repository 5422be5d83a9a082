#pragma once

// The page command of request execution.

#include <array>

#include "lib/command.hpp"

namespace varqo::request {

// make_request {input: RequestInput} -> ResponseOutput
boost::asio::awaitable<Reply> make_request_command(CommandCall& call, NoState&);

inline constexpr std::array<CommandRow<NoState>, 1> commands{{
    {"make_request", make_request_command},
}};

}  // namespace varqo::request
