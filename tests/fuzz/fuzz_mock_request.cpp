// One request through a mock server's router and handlers, as the server
// core hands it over: no method, path, query or body may crash them, every
// answer that is built as JSON must read as JSON, and the history must be
// exactly as long as it says.
//
// Input: one byte of choices (method, which data the server has), then the
// target up to the first line break, then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "lib/text.hpp"
#include "mock/mock_handlers.hpp"

namespace {

using varqo::http::Request;
using varqo::http::Response;
using varqo::mock::MockConfig;
using varqo::mock::MockServerState;

Response route(boost::asio::io_context& io, const varqo::http::Router& router, Request request) {
  Response out;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> { out = co_await router.route(std::move(request)); },
      boost::asio::detached);
  io.restart();
  io.run();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* methods[] = {"GET",   "POST",    "PUT",  "DELETE",
                                  "PATCH", "OPTIONS", "HEAD", "get"};
  const std::uint8_t choices = data[0];
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto newline = rest.find('\n');
  const std::string target = newline == std::string::npos ? rest : rest.substr(0, newline);
  const std::string body = newline == std::string::npos ? "" : rest.substr(newline + 1);

  MockConfig config;
  config.methods = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};
  config.status = 200;
  config.body = "{\"configured\":true}";
  if (choices & 1) config.fields = {{"name", "string", "Ann"}, {"age", "int", "7"}};
  if (choices & 2) config.sampleData = {{{"name", "Bob"}, {"age", "x"}}};
  if (choices & 4) config.envVars = {{"host", "example.com"}};

  boost::asio::io_context io;
  auto state = std::make_shared<MockServerState>(config, "users", 4321);
  const auto router = varqo::mock::mock_router(state);

  Request request;
  request.method = methods[(choices >> 3) & 7];
  const auto mark = target.find('?');
  request.path = "/" + target.substr(0, mark);
  if (mark != std::string::npos) request.query = target.substr(mark + 1);
  request.body = body;
  const Response answer = route(io, router, request).sent();
  if (answer.status < 100 || answer.status > 999) std::abort();

  // Records with merged bodies are written by the JSON writer; unless a
  // template could have been expanded inside them, they must read back.
  const bool has_data = !config.fields.empty() || !config.sampleData.empty();
  const std::string sent = body + target + varqo::percent_decode(target);
  const bool templated = sent.find("{{") != std::string::npos;
  if (has_data && (answer.status == 200 || answer.status == 201) && !templated &&
      request.method != "OPTIONS" && request.method != "HEAD" &&
      nlohmann::json::parse(answer.body, nullptr, false).is_discarded())
    std::abort();

  Request history;
  history.method = "GET";
  history.path = "/__history";
  Response listed = route(io, router, history);
  if (!listed.stream) std::abort();
  std::string text;
  while (listed.stream->next(text)) {
  }
  if (text.size() != listed.stream->length) std::abort();
  if (nlohmann::json::parse(text, nullptr, false).is_discarded()) std::abort();
  return 0;
}
