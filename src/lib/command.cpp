/*
 * Builds the bridge's refusal texts and wraps them, or a CommandError record, in a failed Reply: a
 * refusal becomes a quoted JSON string, a failure a JSON object.
 */
#include "lib/command.hpp"

#include "lib/json_write.hpp"

namespace varqo {

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

Reply refused(const std::string& text) { return Reply{false, json::to_text(text)}; }

Reply failed(const CommandError& error) { return Reply{false, to_json(error)}; }

}  // namespace varqo
