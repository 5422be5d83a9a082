#pragma once

// The page commands of sign-in and the state they share for the whole run.

#include <array>
#include <memory>

#include "auth/backend_session.hpp"
#include "auth/code_flow.hpp"
#include "auth/oauth_state.hpp"
#include "lib/command.hpp"
#include "shell/platform.hpp"

namespace varqo::auth {

struct SignIn {
  explicit SignIn(shell::Platform desktop) : platform(std::move(desktop)) {}

  // Client ids and service addresses, the system browser, login windows.
  shell::Platform platform;
  // Shared with the callback servers, which outlive the command that
  // started them.
  std::shared_ptr<OAuthState> oauth = std::make_shared<OAuthState>();
  // The servers of start_oauth_server that still run.
  CallbackServers callback_servers;
  // How long the commands wait; shorter in tests.
  CodeFlowLimits code_flow;
  WaitPolls polls;
  WebviewLimits webview;
  // The window of the sign-in that runs now, if any.
  LoginWindows login_windows;
};

// login_with_github, login_with_google {clientId, clientSecret} -> LoginOutput
boost::asio::awaitable<Reply> login_command(CommandCall& call, SignIn& sign_in);
// start_oauth_server {} -> OAuthServerOutput
boost::asio::awaitable<Reply> start_oauth_server_command(CommandCall& call, SignIn& sign_in);
// wait_oauth_callback {port} -> OAuthCallbackOutput
boost::asio::awaitable<Reply> wait_oauth_callback_command(CommandCall& call, SignIn& sign_in);
// start_oauth_webview {url} -> OAuthCallbackOutput
boost::asio::awaitable<Reply> start_oauth_webview_command(CommandCall& call, SignIn& sign_in);
// cancel_oauth_webview {} -> null: the page gave up its sign-in; its window closes.
boost::asio::awaitable<Reply> cancel_oauth_webview_command(CommandCall& call, SignIn& sign_in);

inline constexpr std::array<CommandRow<SignIn>, 6> commands{{
    {"login_with_github", login_command},
    {"login_with_google", login_command},
    {"start_oauth_server", start_oauth_server_command},
    {"wait_oauth_callback", wait_oauth_callback_command},
    {"start_oauth_webview", start_oauth_webview_command},
    {"cancel_oauth_webview", cancel_oauth_webview_command},
}};

}  // namespace varqo::auth
