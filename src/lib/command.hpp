#pragma once

// What crosses the command bridge between the shell and the features: the
// call, its one reply, the refusal texts, and the row a feature registers for
// each of its commands. It sits on the ground floor so that the shell, the
// features and the top all speak it without seeing one another.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "lib/command_error.hpp"

namespace varqo {

// The single answer to a page command call. When `ok` is false, `json` is
// either a CommandError object or a JSON string with the bridge's refusal.
struct Reply {
  bool ok = false;
  std::string json;
};

struct CommandCall {
  std::string name;
  // The argument object, already parsed. Empty when the call carried raw
  // bytes instead of JSON.
  std::optional<nlohmann::json> args;
  // Called exactly once, from whichever thread finishes the command.
  std::function<void(Reply)> reply;
};

// One command of a feature: its name and its body. `Part` is the share of the
// run's state that the feature owns and hands to its bodies (`NoState` when a
// feature needs none). A body decodes its arguments (a refusal is an answer,
// not an exception) and may throw; the dispatcher turns a throw into a
// "server" CommandError.
template <class Part>
struct CommandRow {
  std::string_view name;
  boost::asio::awaitable<Reply> (*body)(CommandCall& call, Part& part);
};

struct NoState {};

// The bridge's refusal texts.
std::string not_found_text(std::string_view name);
std::string not_allowed_text(std::string_view name);

// A refusal: the page's call is rejected with `text` as a JSON string.
Reply refused(const std::string& text);
// A failure: the page's call is rejected with the CommandError record.
Reply failed(const CommandError& error);
// The body's result, or its failure.
template <class T>
Reply answer(const Result<T>& result) {
  if (!result.ok()) return failed(result.error());
  return Reply{true, to_json(result.value())};
}

}  // namespace varqo
