#pragma once

// Capturing the pair at the end of the backend's own OAuth sign-in: either
// on a loopback server (`start_oauth_server` and `wait_oauth_callback` over
// `OAuthState`) or by watching a login window until the backend redirects it
// to the sign-in's return address (`start_oauth_webview`).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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

// "scheme://host:port" of an absolute http or https address, lower-cased and
// with the scheme's default port written out; empty for anything else.
std::string address_origin(std::string_view url);

// Where the backend's OAuth2 token sign-in comes back: the `success` and
// `failure` addresses that the page put into the address the login window
// opens. The backend adds `userId` and `secret` to the first, `error` to
// the second.
struct SignInReturn {
  std::string success;
  std::string failure;
};

// The return addresses of `url`, or the reason why it has none.
std::variant<SignInReturn, std::string> sign_in_return(std::string_view url);

// Whether `url` is `address` with its query kept: same origin and path, and
// every query key of `address` with the same value (what the backend adds
// comes on top).
bool returns_to(std::string_view url, std::string_view address);

// What a login window hands to the command waiting for it: the pair, or why
// the sign-in ended without one.
using WindowOutcome = std::variant<OAuthCallbackOutput, CommandError>;

// Shared by a login window's hooks and the command waiting for it.
struct PairHandOver {
  std::mutex mutex;
  std::optional<OneShotSender<WindowOutcome>> sender;

  // Sends once; later outcomes are dropped.
  void settle(WindowOutcome outcome);
};

// The navigation hook of a login window. A navigation to a return address
// counts only when the backend itself redirected there: then its pair (or
// its error) goes to the command, once. Every navigation to a return
// address is cancelled, so none of them loads; every other one is allowed.
bool login_navigation_handler(const shell::LoginNavigation& navigation, const SignInReturn& returns,
                              std::string_view backend_origin, PairHandOver& hand_over);

// The failure a login window's failed load ends the sign-in with.
CommandError load_failure(std::string_view url, std::string_view backend_origin);

// "oauth_" + nanoseconds since 1970 (0 for a clock set before 1970).
std::string login_window_label(std::chrono::system_clock::time_point now);

// Nothing when `url` is an absolute URL, else the parser's reason.
std::optional<std::string> absolute_url_error(std::string_view url);

struct WebviewLimits {
  std::chrono::milliseconds wait{180'000};
};

// The login windows open now; at most one, since a new sign-in or a
// cancellation closes the one before.
class LoginWindows {
 public:
  // Closes every open window and keeps `window` as the one open now.
  void replace(std::string label, std::shared_ptr<shell::LoginWindow> window);
  // Forgets the window of `label` (its sign-in has ended).
  void forget(const std::string& label);
  // Closes every open window; their sign-ins end as cancelled.
  void close_all();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<shell::LoginWindow>>> open_;
};

// Opens a login window on `url`, a backend OAuth2 token address carrying its
// return addresses, and answers the pair the backend hands back there; a
// failed load, a closed window or the backend's error ends it at once.
// `open_window` unset: no window system here.
boost::asio::awaitable<Result<OAuthCallbackOutput>> start_oauth_webview(
    std::string url, const shell::LoginWindowFactory& open_window, std::string backend_origin,
    LoginWindows& windows, WebviewLimits limits = {});

inline constexpr std::string_view login_window_title = "Varqo — Iniciar sesión";

}  // namespace varqo::auth
