#pragma once

// Request handlers of the loopback "/callback" routes that receive the end of
// a sign-in: the code flows' authorisation code and the backend's session
// pair. Both are plain functions of the request and the server's context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "auth/oauth_state.hpp"
#include "auth/one_shot.hpp"
#include "http/server/limits.hpp"
#include "http/server/request.hpp"
#include "http/server/response.hpp"
#include "lib/async_mutex.hpp"

namespace varqo::auth {

// The limits of a callback server: its routes read only the query, so a
// body beyond a few KiB is refused before it is held.
inline constexpr http::Limits callback_server_limits{.body_bytes = 4 * 1024};

std::string_view code_success_page();
std::string_view backend_success_page();
// Shared by both routes.
std::string_view callback_error_page();

// Shared by the request handlers of one code-flow callback server.
struct CodeCallbackContext {
  CodeCallbackContext(std::string state, OneShotSender<std::string> sender)
      : expected_state(std::move(state)), sender(std::move(sender)) {}

  const std::string expected_state;
  AsyncMutex mutex;  // over `sender`
  // Taken by the first request that delivers a code.
  std::optional<OneShotSender<std::string>> sender;
};

// GET "/callback" with `state` and `code` (the query already read as texts).
boost::asio::awaitable<http::Response> handle_oauth_code_callback(const http::Request& request,
                                                                  CodeCallbackContext& context);

// What one server of `start_oauth_server` knows.
struct BackendCallbackContext {
  std::shared_ptr<OAuthState> oauth;
  std::uint16_t port = 0;
  std::string state;
};

// GET "/callback" with `state`, `userId` and `secret`.
boost::asio::awaitable<http::Response> handle_backend_oauth_callback(
    const http::Request& request, const BackendCallbackContext& context);

}  // namespace varqo::auth
