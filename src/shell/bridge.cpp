/*
 * Takes one JSON message from a page, decides whether that page may make the call, then runs a
 * built-in shell command or hands the call to the program's dispatcher. The checks go in order
 * through size, shape, origin, window and arguments, and names starting with "plugin:" also need a
 * grant in the configuration. Answers share one envelope format; those for credential commands
 * come later from a runtime thread, while the other shell commands answer before returning.
 */
#include "shell/bridge.hpp"

#include <memory>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/url/parse.hpp>

#include "lib/command_args.hpp"
#include "lib/json_write.hpp"
#include "lib/runtime.hpp"
#include "shell/credentials.hpp"

namespace varqo::shell {
namespace {

using Json = nlohmann::json;
using ReplyFn = std::function<void(std::string)>;

// The value must already be JSON text, as it is inserted without escaping. Plain text has to be
// encoded first, as reject does.
std::string envelope(bool ok, std::string_view value_json) {
  std::string out = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":";
  out += value_json;
  out += '}';
  return out;
}

void resolve(const ReplyFn& reply, const Json& value) {
  reply(envelope(true, varqo::json::to_text(value)));
}
void reject(const ReplyFn& reply, std::string_view text) {
  reply(envelope(false, varqo::json::to_text(std::string(text))));
}

// A string argument whose value never appears in failure texts (secrets).
json::ReadResult read_secret_string(const json::Value& v, std::string& out) {
  if (!v.is_string()) return std::string("expected a string");
  out = v.get<std::string>();
  return std::nullopt;
}

// Blocking store calls run on the runtime, never on the GTK main thread.
template <class Work>
void off_main_thread(Work work) {
  // Returns before the work has run, so the work must own what it uses; references to the caller's
  // arguments may be dead by then.
  boost::asio::post(runtime_executor(), std::move(work));
}

void run_shell_command(const BridgeContext& context, WindowPort& window, CommandCall call,
                       const ReplyFn& reply) {
  const std::string& name = call.name;
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
    std::string event;
    if (auto refusal = decode_arg(call, "event", event)) return reject(reply, *refusal);
    // Other event names are accepted and answered with null, but change nothing in the window.
    if (event == "close-requested") window.set_close_listener(name == "plugin:event|listen");
    return resolve(reply, nullptr);
  }
  if (name == "plugin:window|close") {
    // The reply goes out first because closing may take away the page that waits for it.
    resolve(reply, nullptr);
    return window.request_close();
  }
  if (name == "plugin:window|destroy") {
    resolve(reply, nullptr);
    return window.destroy();
  }
  if (name == "plugin:opener|open_url") {
    std::string url;
    if (auto refusal = decode_arg(call, "url", url)) return reject(reply, *refusal);
    // A second limit after the command grant: being allowed to call the opener does not allow
    // every URL.
    if (!opener_allows(*context.config, url)) return reject(reply, not_allowed_text(name));
    if (auto failure = context.open_url(url)) return reject(reply, *failure);
    return resolve(reply, nullptr);
  }
  if (name == "plugin:credentials|read" || name == "plugin:credentials|delete") {
    std::string key;
    if (auto refusal = decode_arg(call, "name", key)) return reject(reply, *refusal);
    const bool read = name == "plugin:credentials|read";
    // Captures copies of the flag, key and reply, and deliberately neither context nor window,
    // which are references and belong to the main thread.
    return off_main_thread([read, key, reply] {
      if (!read) {
        if (auto error = delete_credential(key)) return reject(reply, error->message);
        return resolve(reply, nullptr);
      }
      auto result = read_credential(key);
      if (auto* error = std::get_if<CredentialError>(&result)) return reject(reply, error->message);
      const auto& value = std::get<std::optional<std::string>>(result);
      // A name with no stored value succeeds with null, which the page can tell from an empty
      // string. JSON text must be valid UTF-8 and a stored secret need not be, hence the lossy
      // conversion.
      resolve(reply, value ? Json(json::utf8_lossy(*value)) : Json(nullptr));
    });
  }
  if (name == "plugin:credentials|write") {
    std::string key, value;
    if (auto refusal = decode_arg(call, "name", key)) return reject(reply, *refusal);
    if (auto refusal = decode_arg(call, "value", value, read_secret_string))
      return reject(reply, *refusal);
    return off_main_thread([key, value = std::move(value), reply] {
      if (auto error = write_credential(key, value)) return reject(reply, error->message);
      resolve(reply, nullptr);
    });
  }
  // Granted by a permission set but not provided by this shell.
  reject(reply, not_allowed_text(name));
}

}  // namespace

std::string uri_origin(std::string_view uri) {
  auto parsed = boost::urls::parse_uri(uri);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) return {};
  std::string origin = std::string(parsed->scheme()) + "://" + std::string(parsed->encoded_host());
  if (parsed->has_port()) origin += ":" + std::string(parsed->port());
  return origin;
}

void handle_bridge_message(const BridgeContext& context, WindowPort& window,
                           std::string_view message, ReplyFn reply) {
  if (message.size() > max_call_bytes)
    return reject(reply, "Command bridge refused a call larger than 64 MiB");
  // With exceptions turned off, bad JSON gives a discarded value that is not an object, so the
  // shape checks below catch it. The message holds JSON inside JSON: the call is a string to parse
  // again, and its args are another.
  const Json outer = Json::parse(message, nullptr, false);
  const Json call_json = outer.is_object() && outer.contains("call") && outer["call"].is_string()
                             ? Json::parse(outer["call"].get<std::string>(), nullptr, false)
                             : Json();
  if (!call_json.is_object() || !call_json.contains("name") || !call_json["name"].is_string() ||
      !call_json.contains("args") || !call_json["args"].is_string())
    return reject(reply, "Command bridge received a malformed call");
  const std::string name = call_json["name"].get<std::string>();

  // Both the web view's address and the sending script's own location must
  // be the application's origin: the view may be mid-navigation.
  const std::string sender_origin = outer.contains("origin") && outer["origin"].is_string()
                                        ? outer["origin"].get<std::string>()
                                        : std::string();
  if (uri_origin(window.current_uri()) != context.app_origin || sender_origin != context.app_origin)
    return reject(reply, not_allowed_text(name));
  // Other windows (login windows) are granted nothing, whatever they show.
  if (window.label() != context.config->main_window.label)
    return reject(reply, not_allowed_text(name));

  // Parsed only after the origin and window have passed, so a refused sender gets no report about
  // its arguments.
  Json args = Json::parse(call_json["args"].get<std::string>(), nullptr, false);
  if (!args.is_object())
    return reject(reply, "invalid args for command `" + name +
                             "`: the arguments must be a JSON object of valid UTF-8 text");

  // The reply member stays null for shell commands, which answer through the separate reply
  // parameter; it is filled in below for the dispatcher.
  CommandCall call{name, std::move(args), nullptr};
  // The prefix separates the two kinds of command. Names without it skip the grant table and are
  // left to the dispatcher to recognise.
  if (name.starts_with("plugin:")) {
    const auto& allowed = context.config->allowed_commands;
    const auto grant = allowed.find(window.label());
    if (grant == allowed.end() || !grant->second.contains(name))
      return reject(reply, not_allowed_text(name));
    return run_shell_command(context, window, std::move(call), reply);
  }

  call.reply = [reply](Reply answer) { reply(envelope(answer.ok, answer.json)); };
  // A handler that returns false must not have replied, or the page would get two answers. The
  // text uses the local name because call has been moved from.
  if (!context.dispatch || !context.dispatch(std::move(call))) reject(reply, not_found_text(name));
}

}  // namespace varqo::shell
