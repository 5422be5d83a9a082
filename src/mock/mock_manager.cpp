#include "mock/mock_manager.hpp"

#include "http/server.hpp"
#include "mock/mock_handlers.hpp"
#include "mock/mock_state.hpp"

namespace varqo::mock {

StopSignal& StopSignal::operator=(StopSignal&& other) noexcept {
  if (this != &other) {
    send();
    server_ = std::move(other.server_);
    other.server_.reset();
  }
  return *this;
}

StopSignal::~StopSignal() { send(); }

bool StopSignal::send() {
  auto server = server_.lock();
  server_.reset();
  if (!server) return false;
  server->shutdown();
  return true;
}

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
  auto server = http::Server::bind(config.port.value_or(0), {}, error);
  if (!server)
    co_return CommandError{ErrorKind::server, "No se pudo iniciar el servidor: " + error.message()};
  const std::uint16_t port = server->port();

  std::string url = "http://127.0.0.1:" + std::to_string(port);
  if (!path.empty()) url += "/" + path;
  auto state = std::make_shared<MockServerState>(config, std::move(path), port, runtime_executor());
  server->start(mock_router(std::move(state)));

  StopSignal signal{server};
  {
    auto guard = co_await mutex_.lock();
    // Replacing an entry drops the older sending end, which stops that server.
    servers_.insert_or_assign(id, std::move(signal));
  }
  co_return MockServerOutput{std::move(url), id};
}

boost::asio::awaitable<std::optional<CommandError>> MockManager::stop(const std::string& id) {
  std::optional<StopSignal> signal;
  {
    auto guard = co_await mutex_.lock();
    const auto found = servers_.find(id);
    if (found != servers_.end()) {
      signal.emplace(std::move(found->second));
      servers_.erase(found);
    }
  }
  if (!signal) co_return CommandError{ErrorKind::not_found, "Servidor no encontrado"};
  if (!signal->send()) co_return CommandError{ErrorKind::server, "Error al detener el servidor"};
  co_return std::nullopt;
}

boost::asio::awaitable<void> MockManager::stop_all() {
  auto guard = co_await mutex_.lock();
  auto servers = std::move(servers_);
  servers_.clear();
  for (auto& [id, signal] : servers) signal.send();
}

boost::asio::awaitable<std::size_t> MockManager::count() {
  auto guard = co_await mutex_.lock();
  co_return servers_.size();
}

}  // namespace varqo::mock
