/*
 * Bodies of the sign-in commands: they decode the arguments they take, await the matching flow
 * with the shared SignIn state and turn its outcome into a Reply. An argument that fails to decode
 * ends the command with a refusal before any flow starts. start_oauth_server and
 * wait_oauth_callback are separate calls that meet through the same oauth state and callback
 * servers.
 */
#include "auth/auth_commands.hpp"

#include <cstdint>
#include <string>

#include "lib/command_args.hpp"

namespace varqo::auth {

boost::asio::awaitable<Reply> login_command(CommandCall& call, SignIn& sign_in) {
  std::string client_id, client_secret;
  if (auto refusal = decode_arg(call, "clientId", client_id)) co_return refused(*refusal);
  if (auto refusal = decode_arg(call, "clientSecret", client_secret)) co_return refused(*refusal);
  const auto& settings = sign_in.platform.settings;
  CodeFlowContext context{{settings.githubWebBase, settings.githubApiBase, settings.googleAuthBase,
                           settings.googleTokenBase, settings.googleApiBase},
                          sign_in.platform.open_link,
                          sign_in.code_flow};
  // With no link opener set, the flow still gets something to call: it opens nothing and returns a
  // text saying so.
  if (!context.open_browser)
    context.open_browser = [](const std::string&) -> std::optional<std::string> {
      return "no browser here";
    };
  // The command table routes two names to this body, so any name other than this one means Google.
  if (call.name == "login_with_github")
    co_return answer(co_await login_with_github(std::move(client_id), std::move(client_secret),
                                                std::move(context)));
  co_return answer(co_await login_with_google(std::move(client_id), std::move(client_secret),
                                              std::move(context)));
}

boost::asio::awaitable<Reply> start_oauth_server_command(CommandCall&, SignIn& sign_in) {
  co_return answer(co_await start_oauth_server(sign_in.oauth, sign_in.callback_servers));
}

boost::asio::awaitable<Reply> wait_oauth_callback_command(CommandCall& call, SignIn& sign_in) {
  std::uint16_t port = 0;
  if (auto refusal = decode_arg(call, "port", port)) co_return refused(*refusal);
  co_return answer(
      co_await wait_oauth_callback(sign_in.oauth, sign_in.callback_servers, port, sign_in.polls));
}

boost::asio::awaitable<Reply> start_oauth_webview_command(CommandCall& call, SignIn& sign_in) {
  std::string url;
  if (auto refusal = decode_arg(call, "url", url)) co_return refused(*refusal);
  co_return answer(
      co_await start_oauth_webview(std::move(url), sign_in.platform.open_login_window,
                                   address_origin(sign_in.platform.settings.backendEndpoint),
                                   sign_in.login_windows, sign_in.webview));
}

boost::asio::awaitable<Reply> cancel_oauth_webview_command(CommandCall&, SignIn& sign_in) {
  // The waiting start_oauth_webview command is a separate task; this one reaches its window
  // through the login_windows they share.
  sign_in.login_windows.close_all();
  co_return Reply{true, "null"};
}

}  // namespace varqo::auth
