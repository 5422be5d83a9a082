#pragma once

// The page commands of the mock servers, over the run's one MockManager.

#include <array>

#include "lib/command.hpp"
#include "mock/mock_manager.hpp"

namespace varqo::mock {

// start_mock_server {config: MockConfig} -> MockServerOutput
boost::asio::awaitable<Reply> start_mock_server_command(CommandCall& call, MockManager& mocks);
// stop_mock_server {id} -> null
boost::asio::awaitable<Reply> stop_mock_server_command(CommandCall& call, MockManager& mocks);
// stop_all_mock_servers {} -> null
boost::asio::awaitable<Reply> stop_all_mock_servers_command(CommandCall& call, MockManager& mocks);

inline constexpr std::array<CommandRow<MockManager>, 3> commands{{
    {"start_mock_server", start_mock_server_command},
    {"stop_mock_server", stop_mock_server_command},
    {"stop_all_mock_servers", stop_all_mock_servers_command},
}};

}  // namespace varqo::mock
