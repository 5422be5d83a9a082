/*
 * Writes compact JSON by appending to a string. `write` walks a value and hands its leaves to
 * write_scalar, which sends floats to format_float and strings to write_string. Strings are
 * measured by escaped_length and then filled in through a raw pointer, so those two passes must
 * agree byte for byte. Bytes that are not valid UTF-8 come out as U+FFFD, both there and in
 * utf8_lossy, which converts raw bytes without quoting them.
 */
#include "lib/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/utf8.hpp"

namespace varqo::json {

std::string format_float(double value) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buffer, end - buffer);
  std::string out;
  // The sign is taken off first so that the rest deals with digits alone; negative zero keeps it
  // and gives `-0.0`.
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over; a minus is left for it
  // to parse.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int length = static_cast<int>(digits.size());
  // value = 0.digits * 10^kk
  const int kk = exponent + 1;
  // `kk` is where the decimal point falls among the digits, and `k` is how many zeros are missing
  // before it. For 200 the digits are "2" and the exponent 2, so kk is 3 and k is 2.
  const int k = kk - length;
  // Whole numbers up to 16 digits: 200 becomes `200.0`, the `.0` marking it as a float.
  if (0 <= k && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    // The point falls inside the digits: 1.5 has digits "15" and kk 1, giving `1.5`.
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (-5 < kk && kk <= 0) {
    // Small fractions: 0.001 has kk -2, so two zeros go between the point and the digit.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // Everything else keeps an exponent, with no plus sign or padding: 1e16 has kk 17 and gives
    // `1e16`, and 0.000001 has kk -5 and gives `1e-6`.
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of `text` written as a JSON string; `verbatim` tells whether it
// goes out unchanged between its quotes (the common case, copied as a block).
std::size_t escaped_length(std::string_view text, bool& verbatim) {
  // Starts at 2 for the quotes. Each branch below must count just what write_string emits for the
  // same byte, because that function writes without bounds checks.
  std::size_t length = 2;
  verbatim = true;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++length;
      ++i;
    } else if (c >= 0x80) {
      const Utf8Step step = utf8_step(text, i);
      if (step.valid) {
        length += step.length;
        i += step.length;
      } else {
        verbatim = false;
        length += replacement.size();
        // Only one byte is consumed for each replacement character, and write_string must advance
        // the same way.
        ++i;
      }
    } else {
      verbatim = false;
      const bool short_escape =
          c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t';
      length += short_escape ? 2 : 6;
      ++i;
    }
  }
  return length;
}

}  // namespace

void write_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  // Bodies can be hundreds of megabytes: measure first and grow the output
  // once to its exact size, so memory follows what is written.
  bool verbatim = true;
  const std::size_t length = escaped_length(text, verbatim);
  // A little room beyond the string, so that the few bytes a record writes
  // after it do not double a string of hundreds of megabytes.
  if (out.capacity() < out.size() + length) out.reserve(out.size() + length + 256);
  if (verbatim) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return;
  }
  const std::size_t base = out.size();
  out.resize(base + length);
  // The string already has its final size and must not grow while `p` is in use, or the pointer
  // would dangle.
  char* p = out.data() + base;
  *p++ = '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      *p++ = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const Utf8Step step = utf8_step(text, i);
      if (!step.valid) {
        std::memcpy(p, replacement.data(), replacement.size());
        p += replacement.size();
        ++i;
      } else {
        std::memcpy(p, text.data() + i, step.length);
        p += step.length;
        i += step.length;
      }
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"':
        *p++ = '"';
        break;
      case '\\':
        *p++ = '\\';
        break;
      case '\b':
        *p++ = 'b';
        break;
      case '\f':
        *p++ = 'f';
        break;
      case '\n':
        *p++ = 'n';
        break;
      case '\r':
        *p++ = 'r';
        break;
      case '\t':
        *p++ = 't';
        break;
      default:
        std::memcpy(p, "u00", 3);
        p += 3;
        *p++ = hex[c >> 4];
        *p++ = hex[c & 0xF];
    }
    ++i;
  }
  *p = '"';
}

// Counts the quotes and escapes too: the three characters `a"b` give 6.
std::size_t string_length(std::string_view text) {
  bool verbatim = true;
  return escaped_length(text, verbatim);
}

namespace {

void write_scalar(std::string& out, const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Value::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Value::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case Value::value_t::number_float:
      out += format_float(value.get<double>());
      break;
    case Value::value_t::string:
      write_string(out, value.get_ref<const std::string&>());
      break;
    default:
      out += "null";
      break;  // null, discarded, binary
  }
}

}  // namespace

void write(std::string& out, const Value& value) {
  // An explicit stack instead of recursion: a value parsed from outside input
  // can be nested far deeper than any thread's stack allows.
  struct Level {
    // Points into the value being written, which must stay alive and unchanged during the walk.
    const Value* container;
    Value::const_iterator next;
  };
  std::vector<Level> stack;
  const auto open = [&](const Value& v) {
    if (v.is_object() || v.is_array()) {
      out.push_back(v.is_object() ? '{' : '[');
      stack.push_back({&v, v.cbegin()});
    } else {
      write_scalar(out, v);
    }
  };
  open(value);
  while (!stack.empty()) {
    Level& level = stack.back();
    const bool object = level.container->is_object();
    if (level.next == level.container->cend()) {
      out.push_back(object ? '}' : ']');
      stack.pop_back();
      continue;
    }
    // A comma precedes every member but the first, so this test has to come before the iterator
    // advances.
    if (level.next != level.container->cbegin()) out.push_back(',');
    // Advances before the member is opened: opening a container pushes onto the vector, which may
    // move its levels and leave the reference dangling. On return to this level the walk goes on
    // with the next member.
    const auto current = level.next++;
    if (object) {
      // Only object iterators have a key; asking an array iterator for one throws.
      write_string(out, current.key());
      out.push_back(':');
    }
    open(*current);  // may grow the stack; `level` is not used after this
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // A first guess only: a replacement takes three bytes and may stand for fewer, so the output can
  // outgrow it.
  out.reserve(bytes.size());
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    while (i < bytes.size() && at(i) < 0x80) ++i;
    // Plain ASCII runs are copied as a block, and only bytes from 0x80 up are examined as
    // sequences.
    out.append(bytes.substr(start, i - start));
    if (i == bytes.size()) break;
    const Utf8Step step = utf8_step(bytes, i);
    if (step.valid)
      out.append(bytes.substr(i, step.length));
    else
      out += "\xEF\xBF\xBD";
    // An invalid step is skipped whole for one replacement character, while write_string moves on
    // by a single byte.
    i += step.length;
  }
  return out;
}

std::string to_text(const Value& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace varqo::json
