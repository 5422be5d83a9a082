/*
 * Signs a user in with GitHub or Google through the system browser and returns the email, name and
 * access token. `login` starts a loopback server, opens the provider's authorisation page with a
 * fresh state and waits for the code that the callback handler sends through a one-shot channel.
 * It then stops the server and passes the code to the provider's account function, which exchanges
 * it for a token and reads the account's data. Failures travel as `CommandError` values, and
 * provider texts that may hold tokens are trimmed or redacted before they enter a message.
 */
#include "auth/code_flow.hpp"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <nlohmann/json.hpp>

#include "auth/callback_state.hpp"
#include "auth/callbacks.hpp"
#include "auth/one_shot.hpp"
#include "http/client/client.hpp"
#include "http/http_text.hpp"
#include "http/server/registry.hpp"
#include "http/server/server.hpp"
#include "lib/json_read.hpp"
#include "lib/json_write.hpp"

namespace varqo::auth {
namespace {

using boost::asio::awaitable;
using Json = nlohmann::json;
using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

enum class Provider { github, google };

CommandError server_error(std::string message) { return {ErrorKind::server, std::move(message)}; }
CommandError network_error(std::string message) { return {ErrorKind::network, std::move(message)}; }
CommandError not_found(std::string message) { return {ErrorKind::not_found, std::move(message)}; }

// application/x-www-form-urlencoded, as browsers and providers read it.
std::string form_encode(const Pairs& pairs) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  const auto append = [&out](std::string_view text) {
    // Works byte by byte, so a UTF-8 character becomes several escapes: `a b&é` turns into
    // `a+b%26%C3%A9`. The bytes are unsigned, which keeps the index `c >> 4` within 0 to 15.
    for (const unsigned char c : text) {
      const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z') || c == '*' || c == '-' || c == '.' || c == '_';
      if (kept) {
        out.push_back(static_cast<char>(c));
      } else if (c == ' ') {
        out.push_back('+');
      } else {
        out.push_back('%');
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
      }
    }
  };
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    append(key);
    out.push_back('=');
    append(value);
  }
  return out;
}

// `path` brings its own leading slash. Those at the end of `base` are dropped, so a configured
// base may end in one without doubling it.
std::string endpoint(std::string_view base, std::string_view path) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

// The parser's description of a JSON text it refused, without the text
// itself: the excerpt it would quote may hold a token.
std::optional<std::string> parse_json(const std::string& text, Json& out) {
  try {
    out = Json::parse(text);
    return std::nullopt;
  } catch (const Json::parse_error& e) {
    std::string message = e.what();
    // Cuts the library's `[json.exception…] ` prefix and keeps the description after it.
    if (const auto close = message.find("] ");
        message.starts_with("[json.exception") && close != std::string::npos)
      message.erase(0, close + 2);
    // Cuts from `; last read: '` to the excerpt's closing quote and keeps what was expected:
    // `invalid literal; last read: 'abc'; expected end of input` becomes `invalid literal;
    // expected end of input`. The search for the end runs backwards, because the excerpt itself
    // might contain the same words. Without an `expected` part, everything from the excerpt on
    // goes.
    if (const auto excerpt = message.find("; last read: '"); excerpt != std::string::npos) {
      const auto expected = message.rfind("'; expected ");
      message.erase(excerpt, expected != std::string::npos && expected >= excerpt
                                 ? expected + 1 - excerpt
                                 : std::string::npos);
    }
    return message;
  }
}

// Null when `value` is no object, the key is missing or its value is not a string. Otherwise the
// pointer leads into `value`, which must outlive it and stay unchanged.
const std::string* text_member(const Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                    : nullptr;
}

// Why a token answer holds no token.
std::string refusal_reason(const Json& answer) {
  // A present `error_description` is chosen over `error`, even when it is not a string; the
  // general text is then the result.
  const char* key =
      answer.is_object() && answer.contains("error_description") ? "error_description" : "error";
  const std::string* reason = text_member(answer, key);
  return reason ? *reason : "Error desconocido";
}

const HeaderPair form_type{"Content-Type", "application/x-www-form-urlencoded"};

// One request to a provider: the body as text, or where and why it failed.
struct ProviderAnswer {
  enum class Failed { none, build, send, body } failed = Failed::none;
  std::string text;
};

// Built outside the coroutines that send them: g++ 12 miscompiles braced
// lists of texts inside a coroutine.
http_client::ClientRequest provider_request(std::string method, std::string url,
                                            std::vector<HeaderPair> headers,
                                            std::optional<std::string> body,
                                            std::chrono::milliseconds limit) {
  return {std::move(method), std::move(url), std::move(headers), std::move(body), limit};
}

http_client::ClientRequest github_token_request(const ProviderAddresses& addresses,
                                                const CodeFlowLimits& limits,
                                                const std::string& client_id,
                                                const std::string& client_secret,
                                                const std::string& code) {
  return provider_request(
      "POST", endpoint(addresses.github_web, "/login/oauth/access_token"),
      {{"Accept", "application/json"}, form_type},
      form_encode({{"client_id", client_id}, {"client_secret", client_secret}, {"code", code}}),
      limits.request);
}

http_client::ClientRequest google_token_request(
    const ProviderAddresses& addresses, const CodeFlowLimits& limits, const std::string& client_id,
    const std::string& client_secret, const std::string& code, const std::string& redirect_uri) {
  return provider_request("POST", endpoint(addresses.google_token, "/token"), {form_type},
                          form_encode({{"code", code},
                                       {"client_id", client_id},
                                       {"client_secret", client_secret},
                                       {"redirect_uri", redirect_uri},
                                       {"grant_type", "authorization_code"}}),
                          limits.request);
}

// GET with the access token; GitHub also wants a User-Agent.
http_client::ClientRequest read_request(std::string url, const std::string& token, bool with_agent,
                                        const CodeFlowLimits& limits) {
  std::vector<HeaderPair> headers{{"Authorization", "Bearer " + token}};
  if (with_agent) headers.push_back({"User-Agent", "Varqo"});
  return provider_request("GET", std::move(url), std::move(headers), std::nullopt, limits.request);
}

// Turns the client's outcome into one `ProviderAnswer`. When `failed` is not `none`, `text` holds
// the cause instead of a body.
awaitable<ProviderAnswer> ask(http_client::ClientRequest request) {
  auto outcome = co_await http_client::perform(std::move(request));
  if (auto* failure = std::get_if<http_client::ClientFailure>(&outcome)) {
    using Stage = http_client::ClientFailure::Stage;
    // Any stage other than building the request or reading the body counts as a failed send.
    const auto failed = failure->stage == Stage::build  ? ProviderAnswer::Failed::build
                        : failure->stage == Stage::body ? ProviderAnswer::Failed::body
                                                        : ProviderAnswer::Failed::send;
    co_return ProviderAnswer{failed, failure->text};
  }
  // Status codes are not looked at: a refusal shows up in the body.
  co_return ProviderAnswer{ProviderAnswer::Failed::none,
                           json::utf8_lossy(std::get<http_client::ClientResponse>(outcome).body)};
}

// The failure of a request that never got going, or the step's own texts.
CommandError request_failure(const ProviderAnswer& answer, std::string_view not_sent,
                             std::string_view unreadable) {
  switch (answer.failed) {
    case ProviderAnswer::Failed::build:
      return network_error("Error al crear cliente HTTP: " + answer.text);
    case ProviderAnswer::Failed::body:
      return network_error(std::string(unreadable) + answer.text);
    default:
      return network_error(std::string(not_sent) + answer.text);
  }
}

// A GET of the account's data, parsed as JSON; its failures carry the
// step's texts (an unreadable body counts as unparsable).
awaitable<Result<Json>> read_json(http_client::ClientRequest request, std::string_view not_sent,
                                  std::string_view unparsable) {
  // The views `not_sent` and `unparsable` are read after this suspension, so their texts must live
  // until the call ends. The callers pass string literals.
  const auto answer = co_await ask(std::move(request));
  if (answer.failed != ProviderAnswer::Failed::none)
    co_return request_failure(answer, not_sent, unparsable);
  Json parsed;
  if (auto cause = parse_json(answer.text, parsed))
    co_return network_error(std::string(unparsable) + *cause);
  co_return parsed;
}

// Runs three requests in order: the token, the list of emails, then the user. Each later one needs
// the token from the first, and the first failure ends the sign-in.
awaitable<Result<LoginOutput>> github_account(const ProviderAddresses& addresses,
                                              const CodeFlowLimits& limits,
                                              const std::string& client_id,
                                              const std::string& client_secret,
                                              const std::string& code) {
  const auto token_answer =
      co_await ask(github_token_request(addresses, limits, client_id, client_secret, code));
  if (token_answer.failed != ProviderAnswer::Failed::none)
    co_return request_failure(token_answer,
                              "Error al obtener token: ", "Error al leer respuesta de token: ");
  // An object of texts and nothing else.
  Json parsed;
  std::optional<std::string> cause = parse_json(token_answer.text, parsed);
  std::map<std::string, std::string> token_members;
  // Runs only when the text was valid JSON, so `cause` holds whichever of the two steps failed
  // first. A refusal made up of texts alone passes here and is caught below by its missing
  // `access_token`.
  if (!cause) cause = json::read(parsed, token_members);
  // This message quotes the whole body, which may contain a token, so both the cause and the body
  // go through the redaction.
  if (cause)
    co_return network_error("Error al parsear token: " + redact_token_values(*cause) +
                            " — body: " + redact_token_values(token_answer.text));
  const auto token = token_members.find("access_token");
  if (token == token_members.end())
    co_return network_error("Error de autenticación: " + refusal_reason(parsed));
  // Refers into `token_members`, which stays in the coroutine's frame until the requests that use
  // it are done.
  const std::string& access_token = token->second;

  auto emails = co_await read_json(
      read_request(endpoint(addresses.github_api, "/user/emails"), access_token, true, limits),
      "Error al obtener emails: ", "Error al parsear emails: ");
  if (!emails) co_return emails.error();
  // An error answer is typically a JSON object. As status codes are not looked at, it ends up
  // here.
  if (!emails.value().is_array())
    co_return network_error("Error al parsear emails: " +
                            json::invalid_type(emails.value(), "a sequence"));
  // Takes the first entry marked primary, else the first of the list. With `[a, b (primary)]` that
  // is b, with `[a, b]` it is a, and an empty list leads to the not-found error.
  const Json* chosen = nullptr;
  for (const auto& entry : emails.value())
    if (entry.is_object() && entry.contains("primary") && entry["primary"] == true) {
      chosen = &entry;
      break;
    }
  if (!chosen && !emails.value().empty()) chosen = &emails.value().front();
  const std::string* email = chosen ? text_member(*chosen, "email") : nullptr;
  if (!email) co_return not_found("No se pudo obtener el email del usuario");

  const auto user = co_await read_json(
      read_request(endpoint(addresses.github_api, "/user"), access_token, true, limits),
      "Error al obtener usuario: ", "Error al parsear usuario: ");
  if (!user) co_return user.error();
  // An account without a display name has null or nothing here, so the login name stands in, and
  // after that a fixed text.
  const std::string* name = text_member(user.value(), "name");
  if (!name) name = text_member(user.value(), "login");
  co_return LoginOutput{*email, name ? *name : std::string("Usuario de GitHub"), access_token};
}

// Runs two requests, token and user info. Unlike the GitHub exchange, this one repeats the
// redirect address, which has to equal the one sent with the authorisation request.
awaitable<Result<LoginOutput>> google_account(
    const ProviderAddresses& addresses, const CodeFlowLimits& limits, const std::string& client_id,
    const std::string& client_secret, const std::string& code, const std::string& redirect_uri) {
  const auto token_answer = co_await ask(
      google_token_request(addresses, limits, client_id, client_secret, code, redirect_uri));
  if (token_answer.failed != ProviderAnswer::Failed::none)
    co_return request_failure(token_answer, "Error al obtener token: ", "Error al parsear token: ");
  Json parsed;
  // The answer is not read as a map of texts, because Google's token answer also holds a number,
  // the token's lifetime. The message leaves the body out, so it needs no redaction.
  if (auto cause = parse_json(token_answer.text, parsed))
    co_return network_error("Error al parsear token: " + *cause);
  // Points into `parsed`, which therefore has to stay unchanged until the token is copied into the
  // result.
  const std::string* access_token = text_member(parsed, "access_token");
  if (!access_token) co_return network_error("Error de autenticación: " + refusal_reason(parsed));

  const auto info =
      co_await read_json(read_request(endpoint(addresses.google_api, "/oauth2/v2/userinfo"),
                                      *access_token, false, limits),
                         "Error al obtener usuario: ", "Error al parsear usuario: ");
  if (!info) co_return info.error();
  const std::string* email = text_member(info.value(), "email");
  if (!email) co_return not_found("No se pudo obtener el email del usuario");
  const std::string* name = text_member(info.value(), "name");
  if (!name) name = text_member(info.value(), "given_name");
  co_return LoginOutput{*email, name ? *name : std::string("Usuario de Google"), *access_token};
}

// Stops the callback server now; completes once its port refuses
// connections.
awaitable<void> stop_now(http::StopHandle& stop, const std::weak_ptr<http::Server>& server) {
  // Takes a strong reference before sending the stop, so the server still exists when its closing
  // is awaited. If it is already gone, there is nothing to wait for.
  const auto running = server.lock();
  stop.send();
  if (running) co_await running->listener_closed();
}

// The shared course of both sign-ins: listen, open the browser, wait for the code, stop listening,
// then ask the provider. The server has to run before the browser opens, or a quick redirect would
// find no listener.
awaitable<Result<LoginOutput>> login(Provider provider, std::string client_id,
                                     std::string client_secret, CodeFlowContext context) {
  // Fresh for each call. It goes out in the authorisation address and must come back in the
  // callback, so a request from another sign-in is refused.
  const std::string state = draw_callback_state();

  boost::system::error_code error;
  bool reading_address = false;
  auto server = http::Server::bind(0, callback_server_limits, error, &reading_address);
  if (!server)
    co_return server_error(
        (reading_address ? "Error al obtener puerto: " : "No se pudo iniciar servidor: ") +
        error.message());
  const std::uint16_t port = server->port();

  auto [sender, receiver] = one_shot<std::string>();
  // The sender lives in this context, so the handler is the only place that can deliver a code.
  auto callback = std::make_shared<CodeCallbackContext>(state, std::move(sender));
  http::Router router;
  router.add("/callback", {"GET"}, {.query = true},
             [callback](http::Request& request) -> awaitable<http::Response> {
               return handle_oauth_code_callback(request, *callback);
             });
  // A copy kept in this frame would keep the sender alive, and the channel could not close when
  // the server goes.
  callback.reset();  // the router owns it; stopping the server drops it
  server->start(std::move(router));
  // Dropped on every way out of the call, which stops the server.
  http::StopHandle stop(server);
  // Weak, so that this call does not prolong the server's life; it serves only to wait for the
  // listener's end in `stop_now`.
  const std::weak_ptr<http::Server> listening = server;
  server.reset();

  // The provider sends the browser here. The port was chosen at bind time, so this text can be
  // built only now.
  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(port) + "/callback";
  const bool github = provider == Provider::github;
  const std::string authorize_base =
      github ? endpoint(context.addresses.github_web, "/login/oauth/authorize")
             : endpoint(context.addresses.google_auth, "/o/oauth2/v2/auth");
  const auto parsed = boost::urls::parse_uri(authorize_base);
  // A configured base address that cannot be parsed ends the call before a browser opens. The
  // server is already running, so it is stopped first.
  if (!parsed) {
    co_await stop_now(stop, listening);
    co_return server_error("Error al construir URL: " + parsed.error().message());
  }
  boost::urls::url authorize(*parsed);
  const std::string pairs = github ? form_encode({{"client_id", client_id},
                                                  {"redirect_uri", redirect_uri},
                                                  {"scope", "user:email"},
                                                  {"state", state}})
                                   : form_encode({{"client_id", client_id},
                                                  {"redirect_uri", redirect_uri},
                                                  {"response_type", "code"},
                                                  {"scope", "openid email profile"},
                                                  {"state", state},
                                                  {"access_type", "offline"}});
  // Keeps a query that the configured base already has: `a=1` becomes `a=1&client_id=…`. The
  // encoded setter is used because `form_encode` has already escaped the pairs, and the plain one
  // would turn each `%` into `%25`.
  const std::string existing(authorize.encoded_query());
  authorize.set_encoded_query(existing.empty() ? pairs : existing + "&" + pairs);

  // A returned text is the reason why the browser did not open; no value means success.
  if (auto failure = context.open_browser(std::string(authorize.buffer()))) {
    co_await stop_now(stop, listening);
    co_return server_error("No se pudo abrir el navegador: " + *failure);
  }

  auto received = co_await receiver.receive(context.limits.wait);
  // By now the code has come or is no longer awaited, so the port is released before the slower
  // provider requests begin.
  co_await stop_now(stop, listening);
  if (std::holds_alternative<ChannelClosed>(received))
    co_return not_found("Inicio de sesión cancelado");
  if (std::holds_alternative<DeadlinePassed>(received))
    co_return not_found("Tiempo de espera agotado para el inicio de sesión");
  // Refers into `received`, which lives in this frame until the account functions are done.
  const std::string& code = std::get<std::string>(received);

  // Awaited here rather than handed back to the caller, because the account functions take
  // references to this frame's variables.
  if (github)
    co_return co_await github_account(context.addresses, context.limits, client_id, client_secret,
                                      code);
  co_return co_await google_account(context.addresses, context.limits, client_id, client_secret,
                                    code, redirect_uri);
}

// Matches the end of the name in any letter case: `access_token`, `refresh_token` and
// `CLIENT_SECRET` count, `token_type` does not.
bool sensitive_name(std::string_view name) {
  const std::string lowered = http::to_ascii_lower(name);
  return lowered.ends_with("token") || lowered.ends_with("secret");
}

constexpr std::string_view redacted = "[redacted]";

// End (one past the closing quote, or the text's end) of the JSON string
// literal that opens at `start`; its content, roughly decoded, in `content`.
std::size_t string_end(std::string_view text, std::size_t start, std::string* content) {
  // `start` must be the position of the opening quote. `content` may be null when only the end
  // matters.
  std::size_t i = start + 1;
  while (i < text.size() && text[i] != '"') {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char escaped = text[i + 1];
      if (escaped == 'u' && i + 5 < text.size()) {
        const unsigned long code =
            std::strtoul(std::string(text.substr(i + 2, 4)).c_str(), nullptr, 16);
        if (content && code < 0x80) content->push_back(static_cast<char>(code));
        i += 6;
        continue;
      }
      // Other escapes give the character after the backslash, so `\n` becomes `n`, which is enough
      // for comparing names. Stepping over both characters keeps an escaped quote from ending the
      // string.
      if (content) content->push_back(escaped);
      i += 2;
      continue;
    }
    if (content) content->push_back(text[i]);
    ++i;
  }
  // A string cut off before its closing quote runs to the end of the text.
  return i < text.size() ? i + 1 : text.size();
}

std::size_t skip_blanks(std::string_view text, std::size_t i) {
  // These four are the only blanks that JSON allows between its parts.
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
    ++i;
  return i;
}

bool name_char(char c) {
  // The cast matters because `isalnum` is undefined for negative values, which a plain `char` can
  // hold for bytes above 0x7F.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

}  // namespace

awaitable<Result<LoginOutput>> login_with_github(std::string client_id, std::string client_secret,
                                                 CodeFlowContext context) {
  // Not a coroutine itself: the arguments are moved into the parameters of `login`, whose frame
  // owns them until the sign-in ends.
  return login(Provider::github, std::move(client_id), std::move(client_secret),
               std::move(context));
}

awaitable<Result<LoginOutput>> login_with_google(std::string client_id, std::string client_secret,
                                                 CodeFlowContext context) {
  return login(Provider::google, std::move(client_id), std::move(client_secret),
               std::move(context));
}

std::string redact_token_values(std::string_view text) {
  // "name": "value" with a sensitive name: the value's content goes.
  std::string json_pass;
  // The first pass rebuilds the text and replaces string values behind sensitive keys:
  // `{"access_token": "abc", "scope": "x"}` becomes `{"access_token": "[redacted]", "scope":
  // "x"}`. It scans by hand instead of parsing, because it also has to work on text that is not
  // valid JSON.
  json_pass.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      json_pass.push_back(text[i++]);
      continue;
    }
    std::string key;
    // Each string is treated as a possible key. One that turns out to be a value has no colon
    // behind it and is simply copied.
    const std::size_t key_end = string_end(text, i, &key);
    json_pass.append(text.substr(i, key_end - i));
    i = key_end;
    std::size_t after = skip_blanks(text, i);
    // `i` stays just behind the key, so the blanks looked past here are still copied by the next
    // rounds. The same holds when the value is not a string.
    if (after >= text.size() || text[after] != ':' || !sensitive_name(key)) continue;
    after = skip_blanks(text, after + 1);
    if (after >= text.size() || text[after] != '"') continue;
    // Copies the colon and the blanks around it, so the layout stays as it was.
    json_pass.append(text.substr(i, after - i));
    json_pass += '"';
    json_pass += redacted;
    json_pass += '"';
    // Jumps past the value without copying it. When the text breaks off inside the value, the rest
    // is dropped as well.
    i = string_end(text, after, nullptr);
  }

  // name=value with a sensitive name, also inside a JSON text: the value up
  // to the next separator goes.
  std::string out;
  out.reserve(json_pass.size());
  // The second pass works on the result of the first, whose `[redacted]` marks have no `=` behind
  // them and stay as they are. It turns `access_token=abc&scope=x` into
  // `access_token=[redacted]&scope=x`.
  std::string_view rest = json_pass;
  i = 0;
  while (i < rest.size()) {
    // A name is taken whole from its first character on; everything between names is copied
    // unchanged.
    if (!name_char(rest[i]) || (i > 0 && name_char(rest[i - 1]))) {
      out.push_back(rest[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && name_char(rest[end])) ++end;
    out.append(rest.substr(i, end - i));
    const bool pair =
        end < rest.size() && rest[end] == '=' && sensitive_name(rest.substr(i, end - i));
    i = end;
    if (!pair) continue;
    out += '=';
    out += redacted;
    i = end + 1;
    // Stopping at a quote keeps a surrounding JSON string closed, and stopping at `&` or a blank
    // keeps the pairs or words that follow. The separator itself is copied in the next round.
    while (i < rest.size() && rest[i] != '&' && rest[i] != '"' &&
           !std::isspace(static_cast<unsigned char>(rest[i])))
      ++i;
  }
  return out;
}

}  // namespace varqo::auth
