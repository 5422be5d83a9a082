#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

namespace varqo {

// The process's one multi-threaded asynchronous runtime. Every command task,
// every local server and every connection runs on it. Worker threads start on
// first use and live until the process ends.
boost::asio::io_context& runtime_context();
boost::asio::any_io_executor runtime_executor();

}  // namespace varqo
