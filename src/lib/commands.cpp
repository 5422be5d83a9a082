/*
 * Looks up a page command by name and runs its body as a coroutine on the runtime, answering
 * through the callback carried in the call. dispatch_command finds the row in a constant table and
 * hands the call and a copy of the shared state to run_command, which owns both until the body is
 * done. Bodies that take arguments decode them before any other work and answer a bad one with a
 * refusal string; later failures go out as CommandError records.
 */
#include "lib/commands.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "lib/command_args.hpp"
#include "lib/command_error.hpp"
#include "lib/json_write.hpp"
#include "lib/make_request.hpp"
#include "lib/request_records.hpp"
#include "lib/runtime.hpp"
#include "mock/mock_manager.hpp"

namespace varqo {
namespace {

using boost::asio::awaitable;

// `ok` keeps its default of false. The text becomes a JSON string value, so it goes out with its
// quotes and the page can tell it from a CommandError object.
Reply refused(const std::string& text) {
  Reply reply;
  reply.json = json::to_text(text);
  return reply;
}

Reply failed(const CommandError& error) { return Reply{false, to_json(error)}; }

template <class T>
Reply answer(const Result<T>& result) {
  if (!result.ok()) return failed(result.error());
  return Reply{true, to_json(result.value())};
}

// Bodies that a later change of the app fills in answer this.
Reply not_implemented(std::string_view name) {
  return failed({ErrorKind::server, "not implemented: " + std::string(name)});
}

awaitable<Reply> make_request_command(CommandCall& call, const ManagedState&) {
  RequestInput input;
  if (auto refusal = decode_arg(call, "input", input,
                                [](const json::Value& v, RequestInput& out) { return read(v, out); }))
    co_return refused(*refusal);
  co_return answer(co_await make_request(std::move(input)));
}

awaitable<Reply> start_mock_server_command(CommandCall& call, const ManagedState& state) {
  mock::MockConfig config;
  if (auto refusal = decode_arg(call, "config", config,
                                [](const json::Value& v, mock::MockConfig& out) { return read(v, out); }))
    co_return refused(*refusal);
  // The manager pointer may be null; that is answered as a failure, after the arguments have been
  // checked.
  if (!state.mocks) co_return failed({ErrorKind::server, "No se pudo iniciar el servidor"});
  co_return answer(co_await state.mocks->start(config));
}

awaitable<Reply> stop_mock_server_command(CommandCall& call, const ManagedState& state) {
  std::string id;
  if (auto refusal = decode_arg(call, "id", id)) co_return refused(*refusal);
  if (!state.mocks) co_return failed({ErrorKind::not_found, "Servidor no encontrado"});
  if (auto error = co_await state.mocks->stop(id)) co_return failed(*error);
  // There is no result to send, but the reply must still be JSON, hence the text null rather than
  // an empty string.
  co_return Reply{true, "null"};
}

awaitable<Reply> stop_all_mock_servers_command(CommandCall&, const ManagedState& state) {
  // With no manager there is nothing to stop, which counts as success here, while stopping by id
  // answers not_found.
  if (state.mocks) co_await state.mocks->stop_all();
  co_return Reply{true, "null"};
}

awaitable<Reply> login_command(CommandCall& call, const ManagedState&) {
  std::string client_id, client_secret;
  if (auto refusal = decode_arg(call, "clientId", client_id)) co_return refused(*refusal);
  if (auto refusal = decode_arg(call, "clientSecret", client_secret)) co_return refused(*refusal);
  co_return not_implemented(call.name);
}

awaitable<Reply> start_oauth_server_command(CommandCall& call, const ManagedState&) {
  co_return not_implemented(call.name);
}

awaitable<Reply> wait_oauth_callback_command(CommandCall& call, const ManagedState&) {
  std::uint16_t port = 0;
  if (auto refusal = decode_arg(call, "port", port)) co_return refused(*refusal);
  co_return not_implemented(call.name);
}

awaitable<Reply> start_oauth_webview_command(CommandCall& call, const ManagedState&) {
  std::string url;
  if (auto refusal = decode_arg(call, "url", url)) co_return refused(*refusal);
  co_return not_implemented(call.name);
}

using Body = awaitable<Reply> (*)(CommandCall&, const ManagedState&);

struct Command {
  std::string_view name;
  Body body;
};

// Both login names share one body, which can tell them apart by `call.name`. Keep the array size
// equal to the number of rows: too many rows fail to compile, but too few leave a row with an
// empty name and a null body, which an empty call name would match.
constexpr std::array<Command, 9> commands{{
    {"make_request", make_request_command},
    {"start_mock_server", start_mock_server_command},
    {"stop_mock_server", stop_mock_server_command},
    {"stop_all_mock_servers", stop_all_mock_servers_command},
    {"login_with_github", login_command},
    {"login_with_google", login_command},
    {"start_oauth_server", start_oauth_server_command},
    {"wait_oauth_callback", wait_oauth_callback_command},
    {"start_oauth_webview", start_oauth_webview_command},
}};

// The pointer leads into the constant table, so it stays valid for the whole run.
const Command* find_command(std::string_view name) {
  for (const auto& command : commands)
    if (command.name == name) return &command;
  return nullptr;
}

// Takes the call and the state by value so that they live in the coroutine frame. The body gets
// references to them and may suspend after dispatch_command has returned; the copied shared
// pointers also keep the managers alive meanwhile.
awaitable<void> run_command(Body body, CommandCall call, ManagedState state) {
  Reply reply;
  try {
    reply = co_await body(call, state);
  } catch (const std::exception& e) {
    reply = failed({ErrorKind::server, e.what()});
  }
  // Stands outside the try block so that a throw from the callback itself is not caught above and
  // answered a second time.
  call.reply(std::move(reply));
}

}  // namespace

bool is_command(std::string_view name) { return find_command(name) != nullptr; }

// The call is taken by value: a caller that moves it in and gets false no longer holds the reply
// callback, so it should keep what it needs or ask is_command first.
bool dispatch_command(CommandCall call, const ManagedState& state) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  boost::asio::co_spawn(runtime_executor(), run_command(command->body, std::move(call), state),
                        boost::asio::detached);
  return true;
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace varqo
