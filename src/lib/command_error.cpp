/*
 * Turns a CommandError into its compact JSON object, passing both members through the JSON string
 * writer so that a message may hold quotes or newlines.
 */
#include "lib/command_error.hpp"

#include "lib/json_write.hpp"

namespace varqo {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::network: return "network";
    case ErrorKind::invalid_method: return "invalid_method";
    case ErrorKind::server: return "server";
    case ErrorKind::not_found: return "not_found";
  }
  // Reached only by a value outside the enumerators.
  return "server";
}

std::string to_json(const CommandError& error) {
  std::string out = "{\"kind\":";
  json::write_string(out, kind_name(error.kind));
  out += ",\"message\":";
  json::write_string(out, error.message);
  out += '}';
  return out;
}

}  // namespace varqo
