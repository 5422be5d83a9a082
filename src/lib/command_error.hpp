#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace varqo {

// The failure record of every native command, sent to the page as
// {"kind": ..., "message": ...}.
enum class ErrorKind { network, invalid_method, server, not_found };

struct CommandError {
  ErrorKind kind = ErrorKind::server;
  std::string message;

  bool operator==(const CommandError&) const = default;
};

std::string_view kind_name(ErrorKind kind);
std::string to_json(const CommandError& error);

// What a command body answers: its result or its failure.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(CommandError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const CommandError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, CommandError> state_;
};

}  // namespace varqo
