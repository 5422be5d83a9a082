#pragma once

// The routes of a mock server: the REST-like catch-all and the two
// inspection routes, as functions of the request and the server's state.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "http/server/router.hpp"
#include "mock/mock_state.hpp"

namespace varqo::mock {

// `method`, the decoded wildcard `path`, the query `params` and `body` come
// from the router. `state` is taken by reference, sparing every request a
// count on the pointer that all server loops share: the caller's copy must
// outlive the task (the router's does).
boost::asio::awaitable<http::Response> handle_mock_request(
    const std::shared_ptr<MockServerState>& state, const http::Request& request);
boost::asio::awaitable<http::Response> handle_inspect(std::shared_ptr<MockServerState> state);
boost::asio::awaitable<http::Response> handle_history(std::shared_ptr<MockServerState> state);

std::optional<std::string> resource_id_from_path(std::string_view base, std::string_view request);

// The three routes over one state.
http::Router mock_router(std::shared_ptr<MockServerState> state);

}  // namespace varqo::mock
