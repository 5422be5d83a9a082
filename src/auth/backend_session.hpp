#pragma once

// Capturing the session pair at the end of the backend's own OAuth sign-in:
// either on a loopback server (`start_oauth_server` and `wait_oauth_callback`
// over `OAuthState`) or by watching a login window until it is about to show
// the backend's success page (`start_oauth_webview`).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "auth/callback_servers.hpp"
#include "auth/oauth_state.hpp"
#include "auth/one_shot.hpp"
#include "auth/records.hpp"
#include "lib/command_error.hpp"
#include "shell/platform.hpp"

namespace varqo::auth {

// The server serves until `servers` stops it: once its pair is taken, when
// its lifetime is over, or when newer ones crowd it out.
boost::asio::awaitable<Result<OAuthServerOutput>> start_oauth_server(
    std::shared_ptr<OAuthState> oauth, CallbackServers& servers);

struct WaitPolls {
  int polls = 360;
  std::chrono::milliseconds interval{500};
};

// Polls `oauth` for the pair of `port`, removing the port's entry each time;
// once it has the pair, the port's server in `servers` stops.
boost::asio::awaitable<Result<OAuthCallbackOutput>> wait_oauth_callback(
    std::shared_ptr<OAuthState> oauth, CallbackServers& servers, std::uint16_t port,
    WaitPolls polls = {});

// The host of the backend console's base address, lower-cased; empty when
// the address has none.
std::string console_host(std::string_view console_base);

// The pair carried by `url` when it is the backend's sign-in success page:
// https, the console host or a subdomain of it, the exact success path.
std::optional<OAuthCallbackOutput> success_page_pair(std::string_view url,
                                                     std::string_view console_host);

// Shared by a login window's navigation hook and the command waiting for it.
struct PairHandOver {
  std::mutex mutex;
  std::optional<OneShotSender<OAuthCallbackOutput>> sender;
};

// The navigation hook of a login window: sends the pair of the success page
// (once) and cancels that navigation; allows every other one.
bool login_navigation_handler(const std::string& url, std::string_view console_host,
                              PairHandOver& hand_over);

// "oauth_" + nanoseconds since 1970 (0 for a clock set before 1970).
std::string login_window_label(std::chrono::system_clock::time_point now);

// Nothing when `url` is an absolute URL, else the parser's reason.
std::optional<std::string> absolute_url_error(std::string_view url);

struct WebviewLimits {
  std::chrono::milliseconds wait{180'000};
};

// Opens a login window on `url` and answers the pair of the first success
// page it is about to show. `open_window` unset: no window system here.
boost::asio::awaitable<Result<OAuthCallbackOutput>> start_oauth_webview(
    std::string url, const shell::LoginWindowFactory& open_window, std::string console_host,
    WebviewLimits limits = {});

inline constexpr std::string_view login_window_title = "Varqo — Iniciar sesión";

}  // namespace varqo::auth
