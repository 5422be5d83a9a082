/*
 * Answers the browser's request to `/callback` at the end of a sign-in. Both handlers first
 * compare the request's state with the server's own, then look for their parameters, and only then
 * hand the result on under a mutex: a code through a one-shot sender, a session pair through the
 * map in `OAuthState`. The pages are built once at start-up, and the response is made after the
 * lock is released.
 */
#include "auth/callbacks.hpp"

#include "auth/callback_state.hpp"

namespace varqo::auth {
namespace {

// The pieces are inserted without HTML escaping, so they must be fixed texts and not come from a
// request.
std::string page(std::string_view heading, std::string_view colour, std::string_view text) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
      "<body style=\"display:flex;align-items:center;justify-content:center;height:100vh;"
      "margin:0;font-family:sans-serif;background:#fafafa\">"
      "<div style=\"text-align:center\"><h2 style=\"color:";
  html += colour;
  html += ";margin-bottom:8px\">";
  html += heading;
  html += "</h2><p style=\"color:#71717a\">";
  html += text;
  html += "</p></div></body></html>";
  return html;
}

const std::string code_success =
    page("✅ Sesión iniciada", "#18181b", "Ya puedes cerrar esta ventana y volver a Varqo");
const std::string backend_success =
    page("Sesión iniciada", "#18181b", "Ya puedes cerrar esta ventana y volver a Varqo");
const std::string error_page =
    page("Error de autenticación", "#dc2626", "Faltan parámetros de callback");

http::Response html(std::uint16_t status, std::string_view body) {
  http::Response response;
  response.status = status;
  response.set_header("content-type", "text/html; charset=utf-8");
  response.body = std::string(body);
  return response;
}

http::Response invalid_state() {
  http::Response response;
  response.status = 400;
  response.set_header("content-type", "text/plain; charset=utf-8");
  response.body = "State inválido";
  return response;
}

// The pointer leads into `request.params`, so it is valid only while the request is.
const std::string* param(const http::Request& request, const std::string& key) {
  const auto found = request.params.find(key);
  return found == request.params.end() ? nullptr : &found->second;
}

bool state_matches(const http::Request& request, std::string_view expected) {
  const std::string* state = param(request, "state");
  // A missing state is compared as an empty text, which fails against the 16 characters expected.
  return same_state(expected, state ? std::string_view(*state) : std::string_view());
}

}  // namespace

std::string_view code_success_page() { return code_success; }
std::string_view backend_success_page() { return backend_success; }
std::string_view callback_error_page() { return error_page; }

boost::asio::awaitable<http::Response> handle_oauth_code_callback(const http::Request& request,
                                                                  CodeCallbackContext& context) {
  if (!state_matches(request, context.expected_state)) co_return invalid_state();
  const std::string* code = param(request, "code");
  // Refused consent comes back with `error` and no code: the call keeps waiting.
  if (!code) co_return html(400, error_page);
  {
    auto guard = co_await context.mutex.lock();
    // A repeated request, such as a page reload, finds the sender gone. It gets the success page
    // again, but its code is dropped.
    if (context.sender) {
      auto sender = std::move(*context.sender);
      context.sender.reset();
      sender.send(*code);
    }
  }
  co_return html(200, code_success);
}

boost::asio::awaitable<http::Response> handle_backend_oauth_callback(
    const http::Request& request, const BackendCallbackContext& context) {
  if (!state_matches(request, context.state)) co_return invalid_state();
  const std::string* user_id = param(request, "userId");
  const std::string* secret = param(request, "secret");
  // An empty value is refused like a missing one, so a stored pair has both parts filled.
  if (!user_id || !secret || user_id->empty() || secret->empty()) co_return html(400, error_page);
  {
    auto guard = co_await context.oauth->mutex.lock();
    // Inserts or overwrites, because `wait_oauth_callback` may have removed the port's empty entry
    // in an earlier poll.
    context.oauth->results.insert_or_assign(context.port, OAuthCallbackOutput{*user_id, *secret});
  }
  co_return html(200, backend_success);
}

}  // namespace varqo::auth
