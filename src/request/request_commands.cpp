/*
 * Connects the page command to make_request: it decodes the `input` argument, replies with the
 * refusal if that fails, and otherwise awaits the request and wraps its result.
 */
#include "request/request_commands.hpp"

#include "lib/command_args.hpp"
#include "request/make_request.hpp"

namespace varqo::request {

boost::asio::awaitable<Reply> make_request_command(CommandCall& call, NoState&) {
  RequestInput input;
  if (auto refusal = decode_arg(call, "input", input, [](const json::Value& v, RequestInput& out) {
        return read(v, out);
      }))
    co_return refused(*refusal);
  co_return answer(co_await make_request(std::move(input)));
}

}  // namespace varqo::request
