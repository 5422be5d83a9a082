#pragma once

// Looking up and decoding one named argument of a command call.

#include <optional>
#include <string>
#include <string_view>

#include "lib/command.hpp"
#include "lib/json_read.hpp"

namespace varqo {

// Decodes argument `key` of `call` with `read(const Value&, T&)`. Answers the
// refusal text ("invalid args `key` for command `name`: ...") on failure.
template <class T, class Reader>
std::optional<std::string> decode_arg(const CommandCall& call, std::string_view key, T& out,
                                      Reader read) {
  const auto wrap = [&](const std::string& error) {
    return "invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + error;
  };
  if (!call.args) {
    return wrap("command " + call.name + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  }
  const auto& args = *call.args;
  if (!args.is_object() || !args.contains(key)) {
    return wrap("command " + call.name + " missing required key " + std::string(key));
  }
  if (auto error = read(args.at(std::string(key)), out)) return wrap(*error);
  return std::nullopt;
}

template <class T>
std::optional<std::string> decode_arg(const CommandCall& call, std::string_view key, T& out) {
  return decode_arg(call, key, out,
                    [](const json::Value& v, T& target) { return json::read(v, target); });
}

}  // namespace varqo
