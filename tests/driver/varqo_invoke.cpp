// varqo-invoke: calls the app's commands without a window, for scripts and
// tests. Each call is one line on standard input (or the program's arguments):
//
//   COMMAND [JSON-ARGUMENT-OBJECT]      (no object means {})
//
// Each line is answered, before the next is read, by one compact JSON line:
// {"ok":VALUE} or {"error":VALUE}, VALUE being exactly what the page would
// receive. Blanks around the command are ignored; a line without one is
// answered like a call of the empty name, and bytes that are not UTF-8 are
// shown as U+FFFD. Servers started by commands live until the input ends.
// Installation settings are read as the app reads them; unreadable ones end
// the driver with status 101.

#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "app/commands.hpp"
#include "lib/json_write.hpp"
#include "shell/opener.hpp"
#include "shell/settings.hpp"

namespace {

void print(bool ok, const std::string& value_json) {
  std::cout << (ok ? "{\"ok\":" : "{\"error\":") << value_json << "}" << std::endl;
}

// A JSON string of any bytes: texts from the input need not be UTF-8.
std::string json_text(std::string_view text) {
  std::string out;
  varqo::json::write_string(out, text);
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int call(const varqo::AppState& state, const std::string& name, const std::string& args_text) {
  std::optional<nlohmann::json> args = nlohmann::json::object();
  if (!args_text.empty()) {
    try {
      args = nlohmann::json::parse(args_text);
    } catch (const std::exception& e) {
      print(false, json_text(std::string("unreadable arguments: ") + e.what()));
      return 1;
    }
  }
  auto promise = std::make_shared<std::promise<varqo::Reply>>();
  auto answer = promise->get_future();
  varqo::CommandCall command{name, std::move(args), [promise](varqo::Reply reply) {
                               promise->set_value(std::move(reply));
                             }};
  if (!varqo::dispatch_command(std::move(command), state)) {
    print(false, json_text(varqo::not_found_text(name)));
    return 1;
  }
  const varqo::Reply reply = answer.get();
  print(reply.ok, reply.json);
  return reply.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The same installation settings and link opener as the app (so
  // VARQO_SETTINGS_FILE and VARQO_OPENER_COMMAND work here too); no windows
  // here: the login-window command answers its own failure text.
  auto settings =
      varqo::shell::read_installation_settings(varqo::shell::installation_settings_path());
  if (auto* error = std::get_if<std::string>(&settings)) {
    std::cerr << *error << std::endl;
    return 101;
  }
  const varqo::AppState state =
      varqo::make_app_state({std::get<varqo::shell::InstallationSettings>(std::move(settings)),
                             varqo::shell::open_with_system, nullptr});
  if (argc >= 2) return call(state, argv[1], argc >= 3 ? argv[2] : "");
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string_view rest = line;
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
    std::size_t end = 0;
    while (end < rest.size() && !blank(rest[end])) ++end;
    const std::string name(rest.substr(0, end));
    rest.remove_prefix(end);
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    call(state, name, std::string(rest));
  }
  return 0;
}
