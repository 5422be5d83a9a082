#pragma once

#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

namespace varqo {

// The process's one multi-threaded asynchronous runtime. Every command task,
// every local server and every connection runs on it. Worker threads start on
// first use and live until the process ends.
boost::asio::io_context& runtime_context();
boost::asio::any_io_executor runtime_executor();

// Starts the worker threads now, so that a start-up can report a system
// that refuses them; answers the failure text, or nothing once they run.
std::optional<std::string> start_runtime();

}  // namespace varqo
