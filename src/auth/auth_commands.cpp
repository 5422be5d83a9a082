#include "auth/auth_commands.hpp"

#include <cstdint>
#include <string>

#include "lib/command_args.hpp"

namespace varqo::auth {
namespace {

// The sign-in bodies are not built yet: after decoding their arguments they
// answer this.
Reply not_implemented(std::string_view name) {
  return failed({ErrorKind::server, "not implemented: " + std::string(name)});
}

}  // namespace

boost::asio::awaitable<Reply> login_command(CommandCall& call, SignIn&) {
  std::string client_id, client_secret;
  if (auto refusal = decode_arg(call, "clientId", client_id)) co_return refused(*refusal);
  if (auto refusal = decode_arg(call, "clientSecret", client_secret)) co_return refused(*refusal);
  co_return not_implemented(call.name);
}

boost::asio::awaitable<Reply> start_oauth_server_command(CommandCall& call, SignIn&) {
  co_return not_implemented(call.name);
}

boost::asio::awaitable<Reply> wait_oauth_callback_command(CommandCall& call, SignIn&) {
  std::uint16_t port = 0;
  if (auto refusal = decode_arg(call, "port", port)) co_return refused(*refusal);
  co_return not_implemented(call.name);
}

boost::asio::awaitable<Reply> start_oauth_webview_command(CommandCall& call, SignIn&) {
  std::string url;
  if (auto refusal = decode_arg(call, "url", url)) co_return refused(*refusal);
  co_return not_implemented(call.name);
}

}  // namespace varqo::auth
