#include "lib/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace varqo::json {
namespace {

// Length in bytes of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const std::size_t left = text.size() - i;
  const auto cont = [&](std::size_t k) { return (byte(i + k) & 0xC0) == 0x80; };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !cont(1) || !cont(2)) return 0;
    const unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    const unsigned char second = byte(i + 1);
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buffer, end - buffer);
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int length = static_cast<int>(digits.size());
  // value = 0.digits * 10^kk
  const int kk = exponent + 1;
  const int k = kk - length;
  if (0 <= k && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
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

void write_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  // Bodies can be megabytes: write through a pointer into room for the worst
  // case (every byte as \u00XX) and trim afterwards.
  const std::size_t base = out.size();
  out.resize(base + 2 + text.size() * 6);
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
      const std::size_t n = utf8_sequence_length(text, i);
      if (n == 0) {
        std::memcpy(p, "\xEF\xBF\xBD", 3);
        p += 3;
        ++i;
      } else {
        std::memcpy(p, text.data() + i, n);
        p += n;
        i += n;
      }
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"': *p++ = '"'; break;
      case '\\': *p++ = '\\'; break;
      case '\b': *p++ = 'b'; break;
      case '\f': *p++ = 'f'; break;
      case '\n': *p++ = 'n'; break;
      case '\r': *p++ = 'r'; break;
      case '\t': *p++ = 't'; break;
      default:
        std::memcpy(p, "u00", 3);
        p += 3;
        *p++ = hex[c >> 4];
        *p++ = hex[c & 0xF];
    }
    ++i;
  }
  *p++ = '"';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void write(std::string& out, const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: out += "null"; break;
    case Value::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Value::value_t::number_float: out += format_float(value.get<double>()); break;
    case Value::value_t::string: write_string(out, value.get_ref<const std::string&>()); break;
    case Value::value_t::binary: out += "null"; break;
    case Value::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        write(out, element);
      }
      out.push_back(']');
      break;
    }
    case Value::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, key);
        out.push_back(':');
        write(out, member);
      }
      out.push_back('}');
      break;
    }
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    while (i < bytes.size() && at(i) < 0x80) ++i;
    out.append(bytes.substr(start, i - start));
    if (i == bytes.size()) break;
    const unsigned char lead = at(i);
    // Expected length and the range the second byte must fall in.
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) need = 2;
    else if (lead == 0xE0) need = 3, low = 0xA0;
    else if (lead == 0xED) need = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) need = 3;
    else if (lead == 0xF0) need = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) need = 4;
    else if (lead == 0xF4) need = 4, high = 0x8F;
    std::size_t k = 1;
    if (need && i + 1 < bytes.size() && at(i + 1) >= low && at(i + 1) <= high) {
      k = 2;
      while (k < need && i + k < bytes.size() && (at(i + k) & 0xC0) == 0x80) ++k;
    }
    if (need && k == need) out.append(bytes.substr(i, k));
    else out += "\xEF\xBF\xBD";
    i += k;
  }
  return out;
}

std::string to_text(const Value& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace varqo::json
