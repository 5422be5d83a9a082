/*
 * Starts mock servers and stops them by id. start binds the port first, because the URL and the
 * state need the real number, then hands the state to the router, starts serving and registers a
 * stop handle. stop and stop_all work through that registry, and failures to bind or stop come
 * back as CommandError values.
 */
#include "mock/mock_manager.hpp"

#include "http/server/server.hpp"
#include "mock/mock_handlers.hpp"
#include "mock/mock_state.hpp"

namespace varqo::mock {

std::string mock_server_id(std::chrono::system_clock::time_point now) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return "mock_" + std::to_string(ns < 0 ? 0 : ns);
}

std::string base_path(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(path);
}

boost::asio::awaitable<Result<MockServerOutput>> MockManager::start(const MockConfig& config) {
  const std::string id = mock_server_id(clock_());
  std::string path = base_path(config.path);

  boost::system::error_code error;
  // Without a configured port, 0 lets the system pick a free one, which port() then reports.
  auto server = http::Server::bind(config.port.value_or(0), {}, error);
  if (!server)
    co_return CommandError{ErrorKind::server, "No se pudo iniciar el servidor: " + error.message()};
  const std::uint16_t port = server->port();

  std::string url = "http://127.0.0.1:" + std::to_string(port);
  // Reads path before the next line moves it into the state; an empty one leaves the URL without a
  // trailing slash.
  if (!path.empty()) url += "/" + path;
  auto state = std::make_shared<MockServerState>(config, std::move(path), port);
  server->start(mock_router(std::move(state)));

  http::StopHandle handle(server);
  co_await servers_.add(id, std::move(handle));
  co_return MockServerOutput{std::move(url), id};
}

boost::asio::awaitable<std::optional<CommandError>> MockManager::stop(const std::string& id) {
  auto handle = co_await servers_.take(id);
  if (!handle) co_return CommandError{ErrorKind::not_found, "Servidor no encontrado"};
  if (!handle->send()) co_return CommandError{ErrorKind::server, "Error al detener el servidor"};
  co_return std::nullopt;
}

boost::asio::awaitable<void> MockManager::stop_all() { co_await servers_.stop_all(); }

boost::asio::awaitable<std::size_t> MockManager::count() { co_return co_await servers_.size(); }

}  // namespace varqo::mock
