/*
 * Joins the command rows of the request, mock and auth features into one table at compile time and
 * runs page commands from it by name. dispatch_command looks the name up on the calling thread,
 * then starts a coroutine on the runtime that awaits the feature's body and sends its reply. A
 * small accessor per feature picks the part of AppState that its bodies receive.
 */
#include "app/commands.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "auth/auth_commands.hpp"
#include "lib/runtime.hpp"
#include "mock/mock_commands.hpp"
#include "request/request_commands.hpp"

namespace varqo {
namespace {

using boost::asio::awaitable;

using Body = awaitable<Reply> (*)(CommandCall&, const AppState&);

struct Command {
  std::string_view name;
  Body body = nullptr;
};

// The part of the state that each feature's bodies receive.
NoState& no_state(const AppState&) {
  static NoState none;
  return none;
}
mock::MockManager& mocks(const AppState& state) { return *state.mocks; }
auth::SignIn& sign_in(const AppState& state) { return *state.sign_in; }

// A feature's rows as rows of the one table: each body is handed its part.
template <auto& rows, auto part, std::size_t... I>
constexpr std::array<Command, sizeof...(I)> rows_over(std::index_sequence<I...>) {
  return {{{rows[I].name, [](CommandCall& call, const AppState& state) {
              return rows[I].body(call, part(state));
            }}...}};
}
template <auto& rows, auto part>
constexpr auto rows_over() {
  return rows_over<rows, part>(std::make_index_sequence<rows.size()>());
}

template <std::size_t... N>
constexpr auto join(const std::array<Command, N>&... tables) {
  std::array<Command, (N + ...)> all{};
  // Each copy returns the position after its last row, where the next table begins.
  auto next = all.begin();
  ((next = std::copy(tables.begin(), tables.end(), next)), ...);
  return all;
}

constexpr auto commands =
    join(rows_over<request::commands, no_state>(), rows_over<mock::commands, mocks>(),
         rows_over<auth::commands, sign_in>());

constexpr bool names_unique() {
  for (std::size_t i = 0; i < commands.size(); ++i)
    for (std::size_t j = i + 1; j < commands.size(); ++j)
      if (commands[i].name == commands[j].name) return false;
  return true;
}
static_assert(names_unique(), "two features register the same command name");

const Command* find_command(std::string_view name) {
  for (const auto& command : commands)
    if (command.name == name) return &command;
  return nullptr;
}

// Takes the call and the state by value: this task outlives dispatch_command, and the body holds
// references to both until it finishes.
awaitable<void> run_command(Body body, CommandCall call, AppState state) {
  Reply reply;
  try {
    reply = co_await body(call, state);
  } catch (const std::exception& e) {
    // An exception from a body becomes a failed reply, so the page still gets an answer.
    reply = failed({ErrorKind::server, e.what()});
  }
  call.reply(std::move(reply));
}

}  // namespace

bool is_command(std::string_view name) { return find_command(name) != nullptr; }

bool dispatch_command(CommandCall call, const AppState& state) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  boost::asio::co_spawn(runtime_executor(), run_command(command->body, std::move(call), state),
                        boost::asio::detached);
  return true;
}

}  // namespace varqo
