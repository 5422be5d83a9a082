/*
 * Carries out the page's mock server commands on the shared manager. Starting and stopping one
 * server decode their argument first, and a refusal is answered before the manager is touched. An
 * error from stop becomes a failed reply, while a plain success answers the JSON text null.
 */
#include "mock/mock_commands.hpp"

#include "lib/command_args.hpp"

namespace varqo::mock {

boost::asio::awaitable<Reply> start_mock_server_command(CommandCall& call, MockManager& mocks) {
  MockConfig config;
  if (auto refusal = decode_arg(call, "config", config,
                                [](const json::Value& v, MockConfig& out) { return read(v, out); }))
    co_return refused(*refusal);
  co_return answer(co_await mocks.start(config));
}

boost::asio::awaitable<Reply> stop_mock_server_command(CommandCall& call, MockManager& mocks) {
  std::string id;
  if (auto refusal = decode_arg(call, "id", id)) co_return refused(*refusal);
  if (auto error = co_await mocks.stop(id)) co_return failed(*error);
  co_return Reply{true, "null"};
}

boost::asio::awaitable<Reply> stop_all_mock_servers_command(CommandCall&, MockManager& mocks) {
  co_await mocks.stop_all();
  co_return Reply{true, "null"};
}

}  // namespace varqo::mock
