/*
 * Obtains the user id and secret that end a backend sign-in, by two separate paths. On the
 * loopback path the `/callback` handler stores the pair under the server's port in a shared
 * `OAuthState`, and a separate polling call takes it out and stops the server; both touch that map
 * under its mutex. On the window path one coroutine opens a login window and waits on a one-shot
 * channel. The window's hooks share the sending end, so the first of them to settle decides the
 * result.
 */
#include "auth/backend_session.hpp"

#include <iostream>
#include <utility>

#include <nlohmann/json.hpp>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>

#include "auth/callback_state.hpp"
#include "auth/callbacks.hpp"
#include "http/server/server.hpp"

namespace varqo::auth {
namespace {

using boost::asio::awaitable;

// Shared by both paths, so the caller sees the same error whether the polls or the window's limit
// ran out.
const CommandError timed_out{ErrorKind::not_found,
                             "Tiempo de espera agotado para el inicio de sesión"};

const CommandError cancelled{ErrorKind::not_found, "Inicio de sesión cancelado"};

constexpr std::string_view unreachable_backend = "No se pudo conectar con el servidor de cuentas";

// Changes A-Z only, so the result does not depend on the locale.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The last value of `key` in the query of `url` (percent-decoded), if any.
std::optional<std::string> last_param(const boost::urls::url_view& url, std::string_view key) {
  // A later duplicate overwrites an earlier one: `a=1&a=2` gives 2. A key without `=` counts as
  // present with an empty value, which differs from an absent key.
  std::optional<std::string> value;
  for (const auto& param : url.params())
    if (param.key == key) value = param.has_value ? param.value : std::string();
  return value;
}

// What the backend put on its return address: the pair, or the error it
// reports as JSON {message, type, code}.
WindowOutcome backend_answer(std::string_view url) {
  // Used without a check, since the navigation handler passes only addresses that `returns_to` has
  // already parsed.
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (auto error = last_param(*parsed, "error")) {
    // With exceptions off, text that is not JSON yields a discarded value. That is no object, so
    // `message` stays empty and the general text is shown.
    const auto json = nlohmann::json::parse(*error, nullptr, /*allow_exceptions=*/false);
    std::string message;
    if (json.is_object() && json.contains("message") && json["message"].is_string())
      message = json["message"].get<std::string>();
    constexpr std::size_t shown = 300;
    if (message.size() > shown) message = message.substr(0, shown) + "…";
    return CommandError{ErrorKind::server, message.empty()
                                               ? "El inicio de sesión no se completó"
                                               : "El inicio de sesión no se completó: " + message};
  }
  OAuthCallbackOutput pair{last_param(*parsed, "userId").value_or(""),
                           last_param(*parsed, "secret").value_or("")};
  // Absent values were turned into empty ones above, so this one test refuses both cases.
  if (pair.userId.empty() || pair.secret.empty())
    return CommandError{ErrorKind::server, "El servidor de cuentas no entregó la sesión"};
  return pair;
}

}  // namespace

awaitable<Result<OAuthServerOutput>> start_oauth_server(std::shared_ptr<OAuthState> oauth,
                                                        CallbackServers& servers) {
  boost::system::error_code error;
  bool reading_address = false;
  // Port 0 lets the system choose a free port. `reading_address` tells a failure to learn that
  // port from a failure to start, for the error text.
  auto server = http::Server::bind(0, callback_server_limits, error, &reading_address);
  if (!server)
    co_return CommandError{
        ErrorKind::server,
        (reading_address ? "Error al obtener puerto: " : "No se pudo iniciar servidor OAuth: ") +
            error.message()};
  const std::uint16_t port = server->port();
  std::string state = draw_callback_state();
  {
    // Comes before the server starts: the empty entry clears a pair left under a reused port
    // number, and written later it could wipe a pair that had just arrived.
    auto guard = co_await oauth->mutex.lock();
    oauth->results.insert_or_assign(port, std::nullopt);
  }
  // The route's lambda holds this context, and through it the `OAuthState`, while the router
  // lives. `state` is copied because the caller receives it too.
  auto context = std::make_shared<const BackendCallbackContext>(
      BackendCallbackContext{std::move(oauth), port, state});
  http::Router router;
  router.add("/callback", {"GET", "HEAD"}, {.query = true},
             [context](http::Request& request) -> awaitable<http::Response> {
               return handle_backend_oauth_callback(request, *context);
             });
  server->start(std::move(router));
  // Registering also arms the lifetime timer, so the server ends even if nobody waits for its
  // pair.
  co_await servers.add(port, std::move(server));
  co_return OAuthServerOutput{port, std::move(state)};
}

awaitable<Result<OAuthCallbackOutput>> wait_oauth_callback(std::shared_ptr<OAuthState> oauth,
                                                           CallbackServers& servers,
                                                           std::uint16_t port, WaitPolls polls) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  // The first look comes at once and a pause follows each miss. The defaults give 360 × 500 ms,
  // about 180 s. With zero polls the call times out immediately.
  for (int poll = 0; poll < polls.polls; ++poll) {
    std::optional<OAuthCallbackOutput> pair;
    {
      auto guard = co_await oauth->mutex.lock();
      if (const auto entry = oauth->results.find(port); entry != oauth->results.end()) {
        pair = std::move(entry->second);
        // Removing a still empty entry loses nothing, because the callback handler inserts the
        // port anew when the pair comes. A pair reaches one waiter only.
        oauth->results.erase(entry);
      }
    }
    // The mutex is free again here, so neither stopping the server nor the pause below holds up
    // the handler that stores the pair.
    if (pair) {
      co_await servers.stop(port);
      co_return std::move(*pair);
    }
    timer.expires_after(polls.interval);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
  // The server is not stopped on this way out; its lifetime timer in `CallbackServers` does that.
  co_return timed_out;
}

// Scheme `HTTPS`, host `Login` and no port become `https`, `login` and `443`, which equals the
// same address with its port spelt out. Two unusable addresses both give an empty text, so the
// navigation hook and `load_failure` test for that before they compare.
std::string address_origin(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || parsed->encoded_host().empty()) return {};
  const std::string scheme = lowered(parsed->scheme());
  if (scheme != "http" && scheme != "https") return {};
  const std::string port =
      parsed->has_port() ? std::string(parsed->port()) : (scheme == "https" ? "443" : "80");
  return scheme + "://" + lowered(parsed->encoded_host()) + ":" + port;
}

std::variant<SignInReturn, std::string> sign_in_return(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return parsed.error().message();
  SignInReturn returns;
  if (auto value = last_param(*parsed, "success")) returns.success = std::move(*value);
  if (auto value = last_param(*parsed, "failure")) returns.failure = std::move(*value);
  // `success` is required. `failure` may be absent, but when given it must be a web address as
  // well.
  if (returns.success.empty()) return std::string("no return address (`success`)");
  if (address_origin(returns.success).empty() ||
      (!returns.failure.empty() && address_origin(returns.failure).empty()))
    return std::string("a return address is not an http or https address");
  return returns;
}

bool returns_to(std::string_view url, std::string_view address) {
  const auto target = boost::urls::parse_absolute_uri(url);
  const auto expected = boost::urls::parse_absolute_uri(address);
  if (!target || !expected) return false;
  // Relies on `address` having a web origin, which `sign_in_return` has checked. Paths are
  // compared in their encoded form, letter case included.
  if (address_origin(url) != address_origin(address) ||
      target->encoded_path() != expected->encoded_path())
    return false;
  // For an expected `a=1`, a query `a=1&userId=u` matches, while `a=2` or a missing `a` does not.
  for (const auto& param : expected->params())
    if (last_param(*target, param.key) != (param.has_value ? param.value : std::string()))
      return false;
  return true;
}

// The sender is moved out under the lock, so when several hooks fire, the first one sends and the
// rest find nothing to send with. Closing the window after a result therefore cannot turn it into
// a cancellation.
void PairHandOver::settle(WindowOutcome outcome) {
  std::lock_guard lock(mutex);
  if (!sender) return;
  auto taken = std::move(*sender);
  sender.reset();
  // Fails only when the command has answered already.
  taken.send(std::move(outcome));
}

bool login_navigation_handler(const shell::LoginNavigation& navigation, const SignInReturn& returns,
                              std::string_view backend_origin, PairHandOver& hand_over) {
  const bool returning = returns_to(navigation.url, returns.success) ||
                         (!returns.failure.empty() && returns_to(navigation.url, returns.failure));
  if (!returning) return true;
  // Only the backend's own redirect carries its answer: a page that links,
  // scripts or redirects to the return address hands over nothing.
  const std::string from = address_origin(navigation.redirected_from);
  // The origins are compared as text, so `backend_origin` must have the form that `address_origin`
  // gives. If it is empty, no navigation is accepted as an answer.
  if (backend_origin.empty() || from != backend_origin) {
    std::cerr << "A sign-in's return address was reached "
              << (from.empty() ? std::string("without the backend's redirect")
                               : "through a redirect from " + from)
              << "; nothing taken from it" << std::endl;
    // The sender stays in place, so the sign-in goes on waiting and a later hook can still settle
    // it.
    return false;
  }
  hand_over.settle(backend_answer(navigation.url));
  return false;
}

CommandError load_failure(std::string_view url, std::string_view backend_origin) {
  const std::string origin = address_origin(url);
  // Without the first test, an address with no web origin would match an empty `backend_origin`
  // and be blamed on the account server.
  if (!origin.empty() && origin == backend_origin)
    return {ErrorKind::network, std::string(unreachable_backend)};
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || parsed->encoded_host().empty())
    return {ErrorKind::network, "No se pudo cargar la página de inicio de sesión"};
  return {ErrorKind::network, "No se pudo conectar con " + lowered(parsed->encoded_host())};
}

void LoginWindows::replace(std::string label, std::shared_ptr<shell::LoginWindow> window) {
  decltype(open_) before;
  {
    // Only the swap happens under the lock. The old windows are closed after it is released, so
    // whatever closing sets off may call back into this class without a deadlock.
    std::lock_guard lock(mutex_);
    before.swap(open_);
    open_.emplace_back(std::move(label), std::move(window));
  }
  for (auto& [_, old] : before) old->close();
}

// Does nothing for an unknown label, as when a newer sign-in has already taken the window out of
// the list.
void LoginWindows::forget(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::erase_if(open_, [&](const auto& entry) { return entry.first == label; });
}

void LoginWindows::close_all() {
  decltype(open_) before;
  {
    // Emptying the list in one step means that two calls at once do not close the same window
    // twice.
    std::lock_guard lock(mutex_);
    before.swap(open_);
  }
  for (auto& [_, window] : before) window->close();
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
    // Tests the text before the first colon as a scheme by parsing it with a dummy `x` behind it.
    // `foo/bar` has no colon and `1a:b` no valid scheme, so both are reported as relative.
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
    std::string url, const shell::LoginWindowFactory& open_window, std::string backend_origin,
    LoginWindows& windows, WebviewLimits limits) {
  if (auto error = absolute_url_error(url))
    co_return CommandError{ErrorKind::server, "URL inválida: " + *error};
  auto returns = sign_in_return(url);
  if (auto* error = std::get_if<std::string>(&returns))
    co_return CommandError{ErrorKind::server, "URL inválida: " + *error};

  auto [sender, receiver] = one_shot<WindowOutcome>();
  auto hand_over = std::make_shared<PairHandOver>();
  hand_over->sender.emplace(std::move(sender));

  shell::LoginWindowRequest request;
  request.label = login_window_label(std::chrono::system_clock::now());
  request.url = url;
  request.title = std::string(login_window_title);
  request.width = 800;
  request.height = 700;
  // The hooks may outlive this call, so they own their copies and a share of the hand-over instead
  // of referring to this coroutine's variables.
  request.allow_navigation = [hand_over, returns = std::get<SignInReturn>(std::move(returns)),
                              backend_origin](const shell::LoginNavigation& navigation) {
    return login_navigation_handler(navigation, returns, backend_origin, *hand_over);
  };
  request.load_failed = [hand_over, backend_origin](const std::string& failed,
                                                    const std::string& reason) {
    // The address may carry a provider's code: its origin is enough here.
    std::cerr << "The login window could not load a page of " << address_origin(failed) << ": "
              << reason << std::endl;
    hand_over->settle(load_failure(failed, backend_origin));
  };
  request.closed = [hand_over] { hand_over->settle(cancelled); };
  // Copied now, because `request` is moved into the factory below and the label is needed until
  // the end.
  const std::string label = request.label;

  // One sign-in at a time: the window of an earlier one goes first.
  windows.close_all();
  auto opened = open_window ? open_window(std::move(request))
                            : shell::LoginWindowFactory::result_type("no window system");
  if (auto* failure = std::get_if<std::string>(&opened))
    co_return CommandError{ErrorKind::server,
                           "Error al crear la ventana de inicio de sesión: " + *failure};
  std::shared_ptr<shell::LoginWindow> window =
      std::move(std::get<std::unique_ptr<shell::LoginWindow>>(opened));
  windows.replace(label, window);

  auto received = co_await receiver.receive(limits.wait);
  // The window leaves the list before it is closed here. Its `closed` hook may then fire, but the
  // result has already been received.
  windows.forget(label);
  if (window) window->close();
  // Whatever else the receiver answers, such as a passed deadline, falls through to the timeout
  // error.
  if (auto* outcome = std::get_if<WindowOutcome>(&received)) {
    if (auto* pair = std::get_if<OAuthCallbackOutput>(outcome)) co_return std::move(*pair);
    co_return std::get<CommandError>(std::move(*outcome));
  }
  co_return timed_out;
}

}  // namespace varqo::auth
