#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

namespace varqo {

// The process's one multi-threaded asynchronous runtime. Every command task
// runs on it. Worker threads start on first use and live until the process
// ends.
boost::asio::io_context& runtime_context();
boost::asio::any_io_executor runtime_executor();

// The loops that serve the connections of the local servers: each an event
// loop on a thread of its own, so a connection's work needs no strand and no
// hand-off between threads. Their number is VARQO_SERVER_LOOPS when that is a
// number from 1 to 64, else half the processors this process may run on (at
// least one): more loops than that mostly compete with the clients on the
// same machine. Started on first use, with the runtime's workers.
std::size_t server_loop_count();
boost::asio::io_context& server_loop(std::size_t index);
// The loops in turn, for spreading servers and connections over them.
boost::asio::io_context& next_server_loop();
// The index of the server loop whose thread calls this, if any.
std::optional<std::size_t> current_server_loop();

// The processors this process may run on (at least one).
unsigned usable_processors();

// Starts the runtime's workers and the server loops now, so that a start-up
// can report a system that refuses them; answers the failure text, or
// nothing once they run.
std::optional<std::string> start_runtime();

}  // namespace varqo
