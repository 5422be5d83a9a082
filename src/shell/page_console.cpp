/*
 * Turns one JSON message from the page into a printable log entry. The view's own origin is
 * checked before anything is parsed, then the origin stated inside the message; a mismatch in
 * either gives no line. Accepted text is cut by bytes, passed through json::utf8_lossy, and only
 * then has its control characters replaced.
 */
#include "shell/page_console.hpp"

#include <array>

#include <nlohmann/json.hpp>

#include "lib/json_write.hpp"
#include "shell/bridge.hpp"

namespace varqo::shell {
namespace {

constexpr std::array<std::string_view, 5> levels{"error", "warn", "info", "log", "debug"};

// Appends `text` with C0 controls (but tab and line feed), DEL and the C1
// controls replaced by U+FFFD.
void append_printable(std::string& out, std::string_view text) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      out += replacement;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += replacement;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::optional<std::string> page_console_line(std::string_view message, std::string_view view_uri,
                                             std::string_view app_origin) {
  if (uri_origin(view_uri) != app_origin) return std::nullopt;
  // With exceptions off, malformed JSON yields a discarded value, which fails the object test
  // below.
  const auto parsed = nlohmann::json::parse(message, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto member = [&](const char* key) -> const std::string* {
    const auto found = parsed.find(key);
    return found != parsed.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                       : nullptr;
  };
  const std::string *origin = member("origin"), *level = member("level"), *text = member("text");
  if (!origin || !level || !text || *origin != app_origin) return std::nullopt;

  // An unknown level is shown as log; the message is still written.
  std::string_view shown_level = "log";
  for (const auto known : levels)
    if (*level == known) shown_level = known;
  std::string_view body = *text;
  const bool cut = body.size() > max_console_text;
  if (cut) body = body.substr(0, max_console_text);

  std::string line = "page console." + std::string(shown_level) + ": ";
  append_printable(line, json::utf8_lossy(body));
  // Counts bytes of the original text: 65,636 bytes give " [100 more bytes]".
  if (cut) line += " [" + std::to_string(text->size() - max_console_text) + " more bytes]";
  line += '\n';
  return line;
}

}  // namespace varqo::shell
