#include "lib/runtime.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>

namespace varqo {
namespace {

struct Runtime {
  boost::asio::io_context context;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
      context.get_executor()};
  std::vector<std::thread> workers;
  std::string failure;  // why not every worker could start

  Runtime() {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    try {
      for (unsigned i = 0; i < count; ++i) {
        workers.emplace_back([this] { context.run(); });
        // Workers are never joined: the runtime lives until the process exits.
        workers.back().detach();
      }
    } catch (const std::system_error& e) {
      // The workers already running keep this object: it must stay whole.
      failure = e.code().message();
    }
  }
};

Runtime& instance() {
  // Deliberately leaked so no worker ever sees a destroyed context at exit.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

}  // namespace

boost::asio::io_context& runtime_context() { return instance().context; }

boost::asio::any_io_executor runtime_executor() { return instance().context.get_executor(); }

std::optional<std::string> start_runtime() {
  const Runtime& runtime = instance();
  if (runtime.failure.empty()) return std::nullopt;
  return "unable to start the worker threads: " + runtime.failure;
}

}  // namespace varqo
