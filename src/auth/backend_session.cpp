#include "auth/backend_session.hpp"

#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>

#include "auth/callback_state.hpp"
#include "auth/callbacks.hpp"
#include "http/server.hpp"

namespace varqo::auth {
namespace {

using boost::asio::awaitable;

const CommandError timed_out{ErrorKind::not_found,
                             "Tiempo de espera agotado para el inicio de sesión"};

constexpr std::string_view success_path = "/console/auth/oauth2/success";

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

awaitable<Result<OAuthServerOutput>> start_oauth_server(std::shared_ptr<OAuthState> oauth,
                                                        CallbackServers& servers) {
  boost::system::error_code error;
  bool reading_address = false;
  auto server = http::Server::bind(0, callback_server_limits, error, &reading_address);
  if (!server)
    co_return CommandError{
        ErrorKind::server,
        (reading_address ? "Error al obtener puerto: " : "No se pudo iniciar servidor OAuth: ") +
            error.message()};
  const std::uint16_t port = server->port();
  std::string state = draw_callback_state();
  {
    auto guard = co_await oauth->mutex.lock();
    oauth->results.insert_or_assign(port, std::nullopt);
  }
  auto context = std::make_shared<const BackendCallbackContext>(
      BackendCallbackContext{std::move(oauth), port, state});
  http::Router router;
  router.add("/callback", {"GET", "HEAD"}, {.query = true},
             [context](http::Request& request) -> awaitable<http::Response> {
               return handle_backend_oauth_callback(request, *context);
             });
  server->start(std::move(router));
  co_await servers.add(port, std::move(server));
  co_return OAuthServerOutput{port, std::move(state)};
}

awaitable<Result<OAuthCallbackOutput>> wait_oauth_callback(std::shared_ptr<OAuthState> oauth,
                                                           CallbackServers& servers,
                                                           std::uint16_t port, WaitPolls polls) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (int poll = 0; poll < polls.polls; ++poll) {
    std::optional<OAuthCallbackOutput> pair;
    {
      auto guard = co_await oauth->mutex.lock();
      if (const auto entry = oauth->results.find(port); entry != oauth->results.end()) {
        pair = std::move(entry->second);
        oauth->results.erase(entry);
      }
    }
    if (pair) {
      co_await servers.stop(port);
      co_return std::move(*pair);
    }
    timer.expires_after(polls.interval);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
  co_return timed_out;
}

std::string console_host(std::string_view console_base) {
  const auto parsed = boost::urls::parse_absolute_uri(console_base);
  return parsed ? lowered(parsed->encoded_host()) : std::string();
}

std::optional<OAuthCallbackOutput> success_page_pair(std::string_view url,
                                                     std::string_view console_host) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || console_host.empty()) return std::nullopt;
  if (lowered(parsed->scheme()) != "https" || parsed->encoded_path() != success_path)
    return std::nullopt;
  const std::string host = lowered(parsed->encoded_host());
  const bool own_host =
      host == console_host || (host.size() > console_host.size() && host.ends_with(console_host) &&
                               host[host.size() - console_host.size() - 1] == '.');
  if (!own_host) return std::nullopt;
  OAuthCallbackOutput pair;
  for (const auto& param : parsed->params()) {
    if (param.key == "key") pair.userId = param.has_value ? param.value : std::string();
    if (param.key == "secret") pair.secret = param.has_value ? param.value : std::string();
  }
  return pair;
}

bool login_navigation_handler(const std::string& url, std::string_view console_host,
                              PairHandOver& hand_over) {
  auto pair = success_page_pair(url, console_host);
  if (!pair) return true;
  {
    std::lock_guard lock(hand_over.mutex);
    if (hand_over.sender) {
      auto sender = std::move(*hand_over.sender);
      hand_over.sender.reset();
      sender.send(std::move(*pair));
    }
  }
  // The success page never loads in the login window.
  return false;
}

std::string login_window_label(std::chrono::system_clock::time_point now) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return "oauth_" + std::to_string(ns < 0 ? 0 : ns);
}

std::optional<std::string> absolute_url_error(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) {
    // Without "scheme:" in front it is a relative reference, whatever else is wrong.
    const auto colon = url.find(':');
    const bool has_scheme = colon != std::string_view::npos && colon > 0 &&
                            boost::urls::parse_uri(std::string(url.substr(0, colon)) + ":x");
    return has_scheme ? parsed.error().message() : "relative URL without a base";
  }
  const std::string scheme = lowered(parsed->scheme());
  if ((scheme == "http" || scheme == "https") && parsed->encoded_host().empty())
    return "empty host";
  return std::nullopt;
}

awaitable<Result<OAuthCallbackOutput>> start_oauth_webview(
    std::string url, const shell::LoginWindowFactory& open_window, std::string console_host,
    WebviewLimits limits) {
  if (auto error = absolute_url_error(url))
    co_return CommandError{ErrorKind::server, "URL inválida: " + *error};

  auto [sender, receiver] = one_shot<OAuthCallbackOutput>();
  auto hand_over = std::make_shared<PairHandOver>();
  hand_over->sender.emplace(std::move(sender));

  shell::LoginWindowRequest request;
  request.label = login_window_label(std::chrono::system_clock::now());
  request.url = url;
  request.title = std::string(login_window_title);
  request.width = 800;
  request.height = 700;
  request.allow_navigation = [hand_over, console_host](const std::string& target) {
    return login_navigation_handler(target, console_host, *hand_over);
  };
  auto opened = open_window ? open_window(std::move(request))
                            : shell::LoginWindowFactory::result_type("no window system");
  if (auto* failure = std::get_if<std::string>(&opened))
    co_return CommandError{ErrorKind::server,
                           "Error al crear la ventana de inicio de sesión: " + *failure};
  auto window = std::move(std::get<std::unique_ptr<shell::LoginWindow>>(opened));

  auto received = co_await receiver.receive(limits.wait);
  if (window) window->close();
  // `hand_over` stays held until here, so a closed window leaves the wait
  // running until its deadline.
  if (auto* pair = std::get_if<OAuthCallbackOutput>(&received)) co_return std::move(*pair);
  co_return timed_out;
}

}  // namespace varqo::auth
