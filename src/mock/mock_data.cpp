#include "mock/mock_data.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <boost/container/small_vector.hpp>

#include "http/http_text.hpp"
#include "lib/json_read.hpp"
#include "lib/json_write.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace varqo::mock {
namespace {

using nlohmann::json;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_true_text(std::string_view text) { return text == "1" || text == "true"; }

// A float member as records hold it: non-finite values are written as 0.
json float_member(double value) { return std::isfinite(value) ? json(value) : json(0); }

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The records of one page: all when neither page nor limit is given.
std::string page_body(std::size_t count, std::optional<std::uint64_t> page,
                      std::optional<std::uint64_t> limit,
                      const std::function<json(std::size_t)>& record) {
  std::size_t first = 0, end = count;
  if (page || limit) {
    const std::uint64_t p = page.value_or(1), l = limit.value_or(10);
    const std::uint64_t pages_skipped = p - 1;
    std::uint64_t offset = 0;
    if (__builtin_mul_overflow(pages_skipped, l, &offset)) offset = UINT64_MAX;
    first = offset >= count ? count : static_cast<std::size_t>(offset);
    end = first + static_cast<std::size_t>(std::min<std::uint64_t>(l, count - first));
  }
  std::string out = "[";
  for (std::size_t k = first; k < end; ++k) {
    if (k != first) out += ',';
    varqo::json::write(out, record(k));
  }
  out += ']';
  return out;
}

std::string id_text(const std::optional<std::string>& id) { return id ? *id : "unknown"; }

// A body nested deeper than the readers take is refused instead of parsed.
std::optional<MockAnswer> refuse_deep(const std::string& request_body) {
  if (varqo::json::nesting_within(request_body)) return std::nullopt;
  return MockAnswer{400,
                    "{\"error\":\"El cuerpo anida más de " +
                        std::to_string(varqo::json::max_depth) + " niveles\"}",
                    std::nullopt};
}

// Members of a JSON object body replace or join the record's members; any
// other body leaves it as it is.
void merge_body(json& record, const std::string& request_body) {
  json body = json::parse(request_body, nullptr, false);
  if (!body.is_object()) return;
  for (auto& [key, value] : body.items()) record[key] = std::move(value);
}

std::uint64_t millis_since_epoch() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t post_id() { return millis_since_epoch() % 10000 + 1; }

// A member of a flat JSON object as sent: the key between its quotes, the
// value whole.
struct FlatMember {
  std::string_view key;
  std::string_view value;
};

bool json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A string at text[i] ("..." with no escape and well-formed UTF-8, which the
// writer puts out unchanged); moves i past it.
bool read_plain_string(std::string_view text, std::size_t& i) {
  if (i >= text.size() || text[i] != '"') return false;
  const std::size_t start = ++i;
  // No byte of a multi-byte UTF-8 sequence is below 0x80, so the closing
  // quote is the first one.
  for (; i < text.size() && text[i] != '"'; ++i)
    if (text[i] == '\\' || static_cast<unsigned char>(text[i]) < 0x20) return false;
  if (i == text.size() || !is_valid_utf8(text.substr(start, i - start))) return false;
  ++i;
  return true;
}

// An integer at text[i] that reads back to the same text: no fraction, no
// exponent, no leading zero or "-0", within 64 bits.
bool read_plain_integer(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  const std::size_t first = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t digits = i - first;
  if (digits == 0 || digits > (negative ? 18 : 19)) return false;
  if (text[first] == '0' && (digits > 1 || negative)) return false;
  if (i < text.size() && (text[i] == '.' || text[i] == 'e' || text[i] == 'E')) return false;
  return i > start;
}

// The members of `text` when it is a JSON object whose values all go out
// exactly as sent: strings without escapes, true, false, null and plain
// integers. A text that cannot be an object at all (its first token is not
// "{") has no members either.
using FlatMembers = boost::container::small_vector<FlatMember, 8>;

bool read_flat_object(std::string_view text, FlatMembers& members) {
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && json_blank(text[i])) ++i;
  };
  skip_blanks();
  // A byte-order mark is skipped by the JSON reader.
  if (i == 0 && text.starts_with("\xEF\xBB\xBF")) return false;
  if (i == text.size() || text[i] != '{') return true;
  ++i;
  skip_blanks();
  if (i < text.size() && text[i] == '}') {
    ++i;
  } else {
    for (;;) {
      const std::size_t key = i;
      if (!read_plain_string(text, i)) return false;
      const std::string_view key_text = text.substr(key + 1, i - key - 2);
      skip_blanks();
      if (i == text.size() || text[i] != ':') return false;
      ++i;
      skip_blanks();
      const std::size_t value = i;
      if (i == text.size()) return false;
      const char c = text[i];
      if (c == '"') {
        if (!read_plain_string(text, i)) return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!read_plain_integer(text, i)) return false;
      } else {
        bool literal = false;
        for (const std::string_view word : {"true", "false", "null"})
          if (text.substr(i).starts_with(word)) {
            i += word.size();
            literal = true;
            break;
          }
        if (!literal) return false;
      }
      members.push_back({key_text, text.substr(value, i - value)});
      skip_blanks();
      if (i == text.size()) return false;
      if (text[i] == '}') {
        ++i;
        break;
      }
      if (text[i] != ',') return false;
      ++i;
      skip_blanks();
    }
  }
  skip_blanks();
  return i == text.size();
}

json record_for(const Dataset& data, std::uint64_t id) {
  return data.rows.empty() ? record_from_fields(data.fields, id)
                           : record_from_row(data.fields, data.rows.front(), id);
}

constexpr std::array<std::string_view, 15> first_names = {
    "Alice", "Bob",  "Charlie", "Diana", "Eve", "Frank", "Grace", "Hank",
    "Ivy",   "Jack", "Kate",    "Liam",  "Mia", "Noah",  "Olivia"};
constexpr std::array<std::string_view, 12> last_names = {
    "Smith",  "Johnson", "Williams",  "Brown",    "Jones",     "Garcia",
    "Miller", "Davis",   "Rodriguez", "Martinez", "Hernandez", "Lopez"};
constexpr std::array<std::string_view, 32> words = {
    "alpha", "beta",  "gamma",  "delta",   "epsilon", "zeta",  "eta",     "theta",
    "iota",  "kappa", "lambda", "mu",      "nu",      "xi",    "omicron", "pi",
    "rho",   "sigma", "tau",    "upsilon", "phi",     "chi",   "psi",     "omega",
    "foo",   "bar",   "baz",    "qux",     "quux",    "corge", "grault",  "garply"};
constexpr std::array<std::string_view, 4> email_domains = {"gmail.com", "outlook.com",
                                                           "example.com", "test.io"};

template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& table, Xoshiro256pp& g) {
  return table[g.below(N)];
}

std::string uuid_v4(Xoshiro256pp& g) {
  std::array<unsigned char, 16> bytes{};
  for (std::size_t k = 0; k < 16; k += 8) {
    const std::uint64_t word = g.next();
    for (std::size_t b = 0; b < 8; ++b) bytes[k + b] = static_cast<unsigned char>(word >> (8 * b));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t k = 0; k < 16; ++k) {
    if (k == 4 || k == 6 || k == 8 || k == 10) out += '-';
    out += hex[bytes[k] >> 4];
    out += hex[bytes[k] & 0xF];
  }
  return out;
}

std::string timestamp_now() {
  using namespace std::chrono;
  auto now = time_point_cast<milliseconds>(system_clock::now());
  if (now.time_since_epoch().count() < 0) now = sys_time<milliseconds>{};
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return buffer;
}

std::string random_number(std::string_view token, LazyRandom& random) {
  constexpr std::string_view prefix = "$randomNumber(";
  const std::string_view args = token.substr(prefix.size(), token.size() - prefix.size() - 1);
  const auto comma = args.find(',');
  if (comma == std::string_view::npos) return std::string(token);
  const std::int64_t lo = parse_signed(trim(args.substr(0, comma))).value_or(0);
  const std::int64_t hi = parse_signed(trim(args.substr(comma + 1))).value_or(100);
  if (lo >= hi) return std::to_string(lo);
  return std::to_string(random.get().between(lo, hi));
}

// Position of `pattern` in the text `head + tail.substr(i)` at or after
// `from`, or npos. Lets the expansion below edit the text without copying
// what follows the edit.
std::size_t find_split(const std::string& head, std::string_view tail, std::size_t i,
                       std::string_view pattern, std::size_t from) {
  const std::size_t h = head.size();
  if (from < h) {
    const auto in_head = head.find(pattern, from);
    if (in_head != std::string::npos) return in_head;
    // Matches that begin in head and end in the tail.
    const std::size_t start = std::max(from, h >= pattern.size() ? h - pattern.size() + 1 : 0);
    for (std::size_t k = start; k < h; ++k) {
      const std::size_t from_head = h - k;
      if (tail.size() - i < pattern.size() - from_head) continue;
      if (head.compare(k, from_head, pattern.substr(0, from_head)) == 0 &&
          tail.substr(i, pattern.size() - from_head) == pattern.substr(from_head))
        return k;
    }
    from = h;
  }
  const auto in_tail = tail.find(pattern, i + (from - h));
  return in_tail == std::string_view::npos ? std::string::npos : h + (in_tail - i);
}

// Each "{{$randomNumber(...)}}" gets its own draw. The text is rescanned from
// just before each replacement, since a replacement that keeps its token may
// complete an opener with the two braces in front of it.
std::string expand_random_numbers(std::string_view text, LazyRandom& random) {
  constexpr std::string_view open = "{{$randomNumber(";
  constexpr std::string_view close = "}}";
  if (text.find(open) == std::string_view::npos) return std::string(text);
  std::string head;  // the current text is head + text.substr(i)
  std::size_t i = 0, from = 0;
  const auto char_at = [&](std::size_t k) {
    return k < head.size() ? head[k] : text[i + k - head.size()];
  };
  for (;;) {
    const std::size_t s = find_split(head, text, i, open, from);
    if (s == std::string::npos) break;
    const std::size_t e = find_split(head, text, i, close, s);
    if (e == std::string::npos) break;
    std::string inner;
    inner.reserve(e - s - 2);
    for (std::size_t k = s + 2; k < e; ++k) inner += char_at(k);
    const std::string value = fake_value(inner, random);
    const std::size_t h = head.size();
    std::string rest_of_head = e + 2 < h ? head.substr(e + 2) : std::string();
    const std::size_t next_i = e + 2 >= h ? i + (e + 2 - h) : i;
    if (s <= h) {
      head.resize(s);
    } else {
      head.append(text.substr(i, s - h));
    }
    head += value;
    head += rest_of_head;
    i = next_i;
    from = s >= 2 ? s - 2 : 0;
  }
  head.append(text.substr(i));
  return head;
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_signed(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!all_digits(digits)) return std::nullopt;
  // from_chars takes the minus sign but not the plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_floating(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (http::equals_ignore_ascii_case(text, "inf") ||
      http::equals_ignore_ascii_case(text, "infinity"))
    return negative ? -HUGE_VAL : HUGE_VAL;
  if (http::equals_ignore_ascii_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // digits [. digits] | . digits, then an optional exponent
  std::size_t k = 0, int_digits = 0, frac_digits = 0;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++int_digits;
  if (k < text.size() && text[k] == '.') {
    ++k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    ++k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (!(k < text.size() && text[k] >= '0' && text[k] <= '9')) return std::nullopt;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
  }
  if (k != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity, underflow as zero, like strtod.
    value = std::strtod(std::string(text).c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

json record_from_fields(const std::vector<FieldDef>& fields, std::uint64_t id) {
  json record = json::object();
  record["id"] = id;
  for (const auto& field : fields) {
    json& member = record[field.name];
    const auto& value = field.value;
    if (field.type == "int") {
      const auto n = value ? parse_signed(*value) : std::nullopt;
      member = n ? json(*n) : json(nullptr);
    } else if (field.type == "float") {
      const auto x = value ? parse_floating(*value) : std::nullopt;
      member = x ? float_member(*x) : json(nullptr);
    } else if (field.type == "bool") {
      member = value && is_true_text(*value);
    } else {
      member = value ? *value : std::string("string");
    }
  }
  return record;
}

json record_from_row(const std::vector<FieldDef>& fields, const TextMap& row, std::uint64_t id) {
  json record = json::object();
  record["id"] = id;
  for (const auto& field : fields) {
    json& member = record[field.name];
    const auto cell = row.find(field.name);
    if (cell == row.end()) {
      member = nullptr;
      continue;
    }
    const std::string& text = cell->second;
    // A name defined twice is typed by its first definition.
    const std::string* type = &field.type;
    for (const auto& other : fields)
      if (other.name == field.name) {
        type = &other.type;
        break;
      }
    if (*type == "int") {
      const auto n = parse_signed(text);
      member = n ? json(*n) : json(text);
    } else if (*type == "float") {
      const auto x = parse_floating(text);
      member = x ? float_member(*x) : json(text);
    } else if (*type == "bool") {
      member = is_true_text(text);
    } else {
      member = text;
    }
  }
  return record;
}

MockAnswer respond_get(const Dataset& data, const std::optional<std::string>& id,
                       const std::string& body, std::uint16_t status,
                       std::optional<std::uint64_t> page, std::optional<std::uint64_t> limit) {
  if (!data.rows.empty()) {
    const auto& rows = data.rows;
    if (id) {
      const std::uint64_t n = parse_unsigned(*id).value_or(0);
      const std::uint64_t i = n == 0 ? 0 : n - 1;
      const bool inside = i < rows.size();
      const auto record = inside ? record_from_row(data.fields, rows[i], i + 1)
                                 : record_from_row(data.fields, rows.front(), 1);
      return {200, varqo::json::to_text(record), std::nullopt};
    }
    auto text = page_body(rows.size(), page, limit, [&](std::size_t k) {
      return record_from_row(data.fields, rows[k], k + 1);
    });
    return {200, std::move(text), rows.size()};
  }
  if (!data.fields.empty()) {
    if (id) {
      const std::uint64_t n = parse_unsigned(*id).value_or(1);
      return {200, varqo::json::to_text(record_from_fields(data.fields, n)), std::nullopt};
    }
    auto text = page_body(3, page, limit,
                          [&](std::size_t k) { return record_from_fields(data.fields, k + 1); });
    return {200, std::move(text), 3};
  }
  return {status >= 100 && status <= 999 ? status : std::uint16_t{200}, body, std::nullopt};
}

std::string posted_record(const Dataset& data, std::uint64_t id, const std::string& request_body) {
  json record = record_for(data, id);
  merge_body(record, request_body);
  return varqo::json::to_text(record);
}

MockAnswer respond_post(const Dataset& data, const std::string& request_body,
                        const std::string& body) {
  if (!data.has_data()) return {201, request_body.empty() ? body : request_body, std::nullopt};
  if (auto refused = refuse_deep(request_body)) return std::move(*refused);
  return {201, posted_record(data, post_id(), request_body), std::nullopt};
}

MockAnswer respond_post(const Dataset& data, const RecordText& record,
                        const std::string& request_body, const std::string& body) {
  if (!data.has_data()) return {201, request_body.empty() ? body : request_body, std::nullopt};
  const std::uint64_t id = post_id();
  if (auto text = record.posted(id, request_body)) return {201, std::move(*text), std::nullopt};
  if (auto refused = refuse_deep(request_body)) return std::move(*refused);
  return {201, posted_record(data, id, request_body), std::nullopt};
}

RecordText::RecordText(const Dataset& data) {
  if (!data.has_data()) return;
  // The id member follows the id unless a field of that name replaced it.
  const json one = record_for(data, 1), two = record_for(data, 2);
  for (const auto& [key, value] : one.items()) {
    Member member{key, {}, key == "id" && value == 1 && two.at("id") == 2};
    varqo::json::write_string(member.text, key);
    member.text += ':';
    if (!member.id) varqo::json::write(member.text, value);
    length_ += member.text.size() + 1;
    members_.push_back(std::move(member));
  }
}

std::optional<std::string> RecordText::posted(std::uint64_t id,
                                              std::string_view request_body) const {
  FlatMembers body;
  if (!read_flat_object(request_body, body)) return std::nullopt;
  // In key order, and of a key given twice, the last value counts. A few
  // members are sorted in place, without the buffer stable_sort asks for.
  const auto before = [](const FlatMember& a, const FlatMember& b) { return a.key < b.key; };
  if (body.size() <= 16) {
    for (std::size_t k = 1; k < body.size(); ++k)
      for (std::size_t j = k; j > 0 && before(body[j], body[j - 1]); --j)
        std::swap(body[j], body[j - 1]);
  } else {
    std::stable_sort(body.begin(), body.end(), before);
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < body.size(); ++k) {
    if (k + 1 < body.size() && body[k + 1].key == body[k].key) continue;
    body[kept++] = body[k];
  }
  body.resize(kept);

  std::string out;
  out.reserve(length_ + 20 + request_body.size());
  out += '{';
  const auto separate = [&] {
    if (out.size() > 1) out += ',';
  };
  const auto put_body_member = [&](const FlatMember& member) {
    separate();
    out += '"';
    out += member.key;
    out += "\":";
    out += member.value;
  };
  auto next = body.begin();
  for (const auto& member : members_) {
    for (; next != body.end() && next->key < member.key; ++next) put_body_member(*next);
    if (next != body.end() && next->key == member.key) {
      put_body_member(*next++);
      continue;
    }
    separate();
    out += member.text;
    if (member.id) append_decimal(out, id);
  }
  for (; next != body.end(); ++next) put_body_member(*next);
  out += '}';
  return out;
}

MockAnswer respond_delete(const Dataset& data, const std::optional<std::string>& id,
                          const std::string& body) {
  if (!data.has_data()) return {200, body, std::nullopt};
  std::string out = "{\"deleted\":true,\"id\":";
  varqo::json::write_string(out, id_text(id));
  out += '}';
  return {200, std::move(out), std::nullopt};
}

MockAnswer respond_update(const Dataset& data, const std::optional<std::string>& id,
                          const std::string& request_body, const std::string& body) {
  if (!data.has_data()) return {200, request_body.empty() ? body : request_body, std::nullopt};
  if (auto refused = refuse_deep(request_body)) return std::move(*refused);
  const std::uint64_t n = (id ? parse_unsigned(*id) : std::nullopt).value_or(1);
  json record = record_for(data, n);
  merge_body(record, request_body);
  std::string out = "{\"data\":";
  varqo::json::write(out, record);
  out += ",\"id\":";
  varqo::json::write_string(out, id_text(id));
  out += ",\"updated\":true}";
  return {200, std::move(out), std::nullopt};
}

std::string pagination_link_header(std::string_view base, std::uint64_t total, std::uint64_t page,
                                   std::uint64_t limit) {
  std::uint64_t pages = 0;
  if (total != 0) {
    const double ratio = std::ceil(static_cast<double>(total) / static_cast<double>(limit));
    // Saturating, like a float-to-integer cast that cannot overflow.
    pages = ratio >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(ratio);
  }
  const std::string limit_text = std::to_string(limit);
  std::string out;
  const auto link = [&](std::uint64_t number, std::string_view rel) {
    if (!out.empty()) out += ", ";
    out += '<';
    out += base;
    out += "?page=";
    out += std::to_string(number);
    out += "&limit=";
    out += limit_text;
    out += ">; rel=\"";
    out += rel;
    out += '"';
  };
  link(1, "first");
  if (page > 1) link(page - 1, "prev");
  if (page < pages) link(page + 1, "next");
  link(pages, "last");
  return out;
}

Xoshiro256pp& LazyRandom::get() {
  if (!generator_) {
    auto seeded = Xoshiro256pp::from_os();
    if (!seeded) throw RandomSourceError();
    generator_ = *seeded;
  }
  return *generator_;
}

std::optional<Xoshiro256pp> Xoshiro256pp::from_os() {
  std::array<std::uint64_t, 4> seed{};
  auto* bytes = reinterpret_cast<unsigned char*>(seed.data());
  std::size_t got = 0;
  while (got < sizeof seed) {
    const ssize_t n = getrandom(bytes + got, sizeof seed - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  return Xoshiro256pp(seed);
}

std::string fake_value(std::string_view token, LazyRandom& random) {
  if (token == "$uuid") return uuid_v4(random.get());
  if (token == "$timestamp") return timestamp_now();
  if (token == "$randomInt") return std::to_string(random.get().below(10000));
  if (token == "$randomBoolean") return random.get().below(2) ? "true" : "false";
  if (token == "$randomName") {
    auto& g = random.get();
    std::string name(pick(first_names, g));
    name += ' ';
    name += pick(last_names, g);
    return name;
  }
  if (token == "$randomEmail") {
    auto& g = random.get();
    std::string email(pick(first_names, g));
    for (char& c : email)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    email += '@';
    email += pick(email_domains, g);
    return email;
  }
  if (token == "$randomWord") return std::string(pick(words, random.get()));
  constexpr std::string_view number_prefix = "$randomNumber(";
  if (token.starts_with(number_prefix) && token.ends_with(')')) return random_number(token, random);
  return std::string(token);
}

std::string expand_templates(std::string_view text, LazyRandom& random) {
  static constexpr std::array<std::string_view, 7> tokens = {
      "$uuid",       "$timestamp",   "$randomInt", "$randomBoolean",
      "$randomName", "$randomEmail", "$randomWord"};
  std::string current(text);
  if (current.find("{{") == std::string::npos) return current;
  for (const auto token : tokens) {
    const std::string pattern = "{{" + std::string(token) + "}}";
    if (current.find(pattern) == std::string::npos) continue;
    current = replace_all(current, pattern, fake_value(token, random));
  }
  return expand_random_numbers(current, random);
}

std::string expand_templates(std::string_view text) {
  LazyRandom random;
  return expand_templates(text, random);
}

std::string apply_env_vars(std::string text, const TextMap& env_vars) {
  if (text.find("{{env.") == std::string::npos) return text;
  for (const auto& [key, value] : env_vars) {
    const std::string pattern = "{{env." + key + "}}";
    if (text.find(pattern) == std::string::npos) continue;
    text = replace_all(text, pattern, value);
  }
  return text;
}

std::string replace_all(std::string_view text, std::string_view pattern, std::string_view value) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const auto hit = text.find(pattern, start);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(start, hit - start));
    out.append(value);
    start = hit + pattern.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace varqo::mock
