/*
 * Decodes parsed JSON values into C++ types and words the failures. Each reader checks the value's
 * type first and answers nothing on success or a text built by the invalid_* helpers, which name
 * the found value through `describe`. Readers assign `out` only once the whole value has been
 * accepted, so a failed read leaves it as it was. nesting_within works on raw text instead, so it
 * can be asked before anything is parsed.
 */
#include "lib/json_read.hpp"

#include <limits>

#include "lib/json_write.hpp"

namespace varqo::json {
namespace {

// Quotes a text the way failure messages show it: escapes for quotes,
// backslashes and control characters, everything else as it is.
std::string debug_quoted(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
          out += "}";
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

template <class Unsigned>
ReadResult read_unsigned(const Value& v, Unsigned& out, std::string_view expected) {
  // Values built in code hold non-negative integers as signed ones.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    const auto n = v.get<std::uint64_t>();
    // The range is checked in 64 bits before narrowing, since the cast would wrap: 70000 read as a
    // 16-bit port would become 4464. It fails instead with "invalid value: integer `70000`,
    // expected u16".
    if (n > std::numeric_limits<Unsigned>::max()) return invalid_value(v, expected);
    out = static_cast<Unsigned>(n);
    return std::nullopt;
  }
  // A negative integer has the right type but a wrong value, so it is worded differently from a
  // float or a string. Even 5.0 counts as a wrong type.
  if (v.is_number_integer()) return invalid_value(v, expected);  // negative
  return invalid_type(v, expected);
}

}  // namespace

std::string describe(const Value& found) {
  switch (found.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case Value::value_t::number_unsigned:
      return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + format_float(found.get<double>()) + "`";
    case Value::value_t::string: return "string " + debug_quoted(found.get_ref<const std::string&>());
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    // Binary and discarded values end up here.
    default: return "unit value";
  }
}

std::string invalid_type(const Value& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

// Counts open brackets and stops at the first one past the limit: with a limit of 2, `[[1]]`
// passes and `[[[` fails at its third bracket. Text outside the brackets is not checked for being
// valid JSON.
bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that `\"` does not end the string and `\\` does not escape
      // the quote after it.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

ReadResult read(const Value& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get<std::string>();
  return std::nullopt;
}

// Null clears an earlier value. A key that is absent never gets here: the record reader then
// leaves the member at its default.
ReadResult read(const Value& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  std::string text;
  if (auto error = read(v, text)) return error;
  out = std::move(text);
  return std::nullopt;
}

ReadResult read(const Value& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return std::nullopt;
}

// The type name passed here appears in the failure text the page receives.
ReadResult read(const Value& v, std::uint16_t& out) { return read_unsigned(v, out, "u16"); }
ReadResult read(const Value& v, std::uint64_t& out) { return read_unsigned(v, out, "u64"); }

// Null means none, while zero is a value of its own.
ReadResult read(const Value& v, std::optional<std::uint16_t>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  std::uint16_t n = 0;
  if (auto error = read(v, n)) return error;
  out = n;
  return std::nullopt;
}

ReadResult read(const Value& v, std::optional<std::uint64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  std::uint64_t n = 0;
  if (auto error = read(v, n)) return error;
  out = n;
  return std::nullopt;
}

// Replaces the whole map rather than merging into it. One member that is not a string fails the
// read, and the failure text does not name its key.
ReadResult read(const Value& v, std::map<std::string, std::string>& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  std::map<std::string, std::string> map;
  for (const auto& [key, member] : v.items()) {
    std::string text;
    if (auto error = read(member, text)) return error;
    map.emplace(key, std::move(text));
  }
  out = std::move(map);
  return std::nullopt;
}

}  // namespace varqo::json
