// Records and the answers of each method: number readers, records made from
// field definitions or sample rows, the GET, PUT/PATCH and DELETE answers and
// the paging links. Plain functions, run on the server loop of the request.

#include "mock/mock_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "http/http_text.hpp"
#include "lib/json_read.hpp"
#include "lib/json_write.hpp"

namespace varqo::mock {
namespace {

using nlohmann::json;

// Empty text is no number, so a lone sign fails once the callers have stripped it.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Exact match: "TRUE" and "yes" count as false.
bool is_true_text(std::string_view text) { return text == "1" || text == "true"; }

// A float member as records hold it: non-finite values are written as 0.
json float_member(double value) { return std::isfinite(value) ? json(value) : json(0); }

// The records of one page: all when neither page nor limit is given.
std::string page_body(std::size_t count, std::optional<std::uint64_t> page,
                      std::optional<std::uint64_t> limit,
                      const std::function<json(std::size_t)>& record) {
  // Half-open window [first, end). With 3 records, page 2 and limit 2, the offset is 2 and the
  // window [2, 3), so one record is written.
  std::size_t first = 0, end = count;
  if (page || limit) {
    const std::uint64_t p = page.value_or(1), l = limit.value_or(10);
    // Page 0 wraps to the largest skip, which ends in an empty array like a page past the end.
    const std::uint64_t pages_skipped = p - 1;
    std::uint64_t offset = 0;
    // The offset saturates, since a wrapped product could land back inside the records.
    if (__builtin_mul_overflow(pages_skipped, l, &offset)) offset = UINT64_MAX;
    first = offset >= count ? count : static_cast<std::size_t>(offset);
    // Because first never exceeds count, the subtraction cannot wrap, and a huge limit is cut to
    // what is left.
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

}  // namespace

std::optional<MockAnswer> refuse_deep(const std::string& request_body) {
  if (varqo::json::nesting_within(request_body)) return std::nullopt;
  return MockAnswer{400,
                    "{\"error\":\"El cuerpo anida más de " +
                        std::to_string(varqo::json::max_depth) + " niveles\"}",
                    std::nullopt};
}

void merge_body(json& record, const std::string& request_body) {
  // With exceptions turned off, a body that does not parse comes back as a discarded value, which
  // the object test below turns away.
  json body = json::parse(request_body, nullptr, false);
  if (!body.is_object()) return;
  // Members are replaced whole, nested objects included, and an "id" in the body also replaces the
  // record's id.
  for (auto& [key, value] : body.items()) record[key] = std::move(value);
}

json record_for(const Dataset& data, std::uint64_t id) {
  return data.rows.empty() ? record_from_fields(data.fields, id)
                           : record_from_row(data.fields, data.rows.front(), id);
}

// Digits alone are not enough: 18446744073709551616 passes the digit check but is out of range for
// from_chars, so it gives nullopt.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Only one sign is stripped before the digit check, so "+-5" is refused. The minus stays in the
// text for from_chars, which lets the lowest int64 value be read.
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

// The sign is taken off first and applied to the result, because from_chars accepts no plus. The
// grammar is then checked by hand, so the whole text must be a number: "5." and ".5" pass, "." and
// "1e" do not.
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
    // from_chars would read "1e" as 1 and stop before the e; here an exponent without digits
    // refuses the text.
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

// Makes a record from the definitions' own values. An int or float without a readable value
// becomes null, a bool without a value false, and any other type without one the text "string".
json record_from_fields(const std::vector<FieldDef>& fields, std::uint64_t id) {
  json record = json::object();
  record["id"] = id;
  for (const auto& field : fields) {
    // This is a reference into the record, so a field named "id" overwrites the id set above, and
    // of two fields with the same name the last one wins.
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

// Types a sample row's cells by the field definitions; cells that no field names are left out.
// Unlike in record_from_fields, a cell that does not read as its number type keeps its text: "abc"
// under an int field stays "abc".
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

// Sample rows take precedence over field definitions, and the fixed body is used only when there
// are neither. The configured status applies to that fixed body alone; generated records answer
// 200.
MockAnswer respond_get(const Dataset& data, const std::optional<std::string>& id,
                       const std::string& body, std::uint16_t status,
                       std::optional<std::uint64_t> page, std::optional<std::uint64_t> limit) {
  if (!data.rows.empty()) {
    const auto& rows = data.rows;
    if (id) {
      const std::uint64_t n = parse_unsigned(*id).value_or(0);
      // Ids count from 1: with 3 rows, "2" picks rows[1]. "0" and unreadable ids pick the first
      // row, and "9" falls back to it with id 1.
      const std::uint64_t i = n == 0 ? 0 : n - 1;
      const bool inside = i < rows.size();
      const auto record = inside ? record_from_row(data.fields, rows[i], i + 1)
                                 : record_from_row(data.fields, rows.front(), 1);
      return {200, varqo::json::to_text(record), std::nullopt};
    }
    auto text = page_body(rows.size(), page, limit, [&](std::size_t k) {
      return record_from_row(data.fields, rows[k], k + 1);
    });
    // The total is that of all rows, not of the page just written.
    return {200, std::move(text), rows.size()};
  }
  if (!data.fields.empty()) {
    if (id) {
      // Without rows every number is accepted and stamped into the record, 0 included; only an
      // unreadable id becomes 1.
      const std::uint64_t n = parse_unsigned(*id).value_or(1);
      return {200, varqo::json::to_text(record_from_fields(data.fields, n)), std::nullopt};
    }
    // Field definitions stand for a fixed collection of three records with ids 1 to 3, paged like
    // rows.
    auto text = page_body(3, page, limit,
                          [&](std::size_t k) { return record_from_fields(data.fields, k + 1); });
    return {200, std::move(text), 3};
  }
  // A status outside 100 to 999 is answered as 200.
  return {status >= 100 && status <= 999 ? status : std::uint16_t{200}, body, std::nullopt};
}

MockAnswer respond_delete(const Dataset& data, const std::optional<std::string>& id,
                          const std::string& body) {
  if (!data.has_data()) return {200, body, std::nullopt};
  std::string out = "{\"deleted\":true,\"id\":";
  // The id goes out as an escaped string even when it is numeric: "7" gives "id":"7", and no id
  // gives "unknown".
  varqo::json::write_string(out, id_text(id));
  out += '}';
  return {200, std::move(out), std::nullopt};
}

MockAnswer respond_update(const Dataset& data, const std::optional<std::string>& id,
                          const std::string& request_body, const std::string& body) {
  // Without data the request body is echoed unparsed, so this comes before the depth check.
  if (!data.has_data()) return {200, request_body.empty() ? body : request_body, std::nullopt};
  if (auto refused = refuse_deep(request_body)) return std::move(*refused);
  // The number goes into the record, the original text into the outer member: id "7" gives 7
  // inside "data" and "7" beside it. Without an id these are 1 and "unknown".
  const std::uint64_t n = (id ? parse_unsigned(*id) : std::nullopt).value_or(1);
  json record = record_for(data, n);
  // Merged last, so that the request's members win over the generated ones.
  merge_body(record, request_body);
  std::string out = "{\"data\":";
  varqo::json::write(out, record);
  out += ",\"id\":";
  varqo::json::write_string(out, id_text(id));
  out += ",\"updated\":true}";
  return {200, std::move(out), std::nullopt};
}

// Builds the paging links, where base must carry no query of its own since "?page=" is appended to
// it. A total of 25 with limit 10 makes 3 pages, so page 2 links first 1, prev 1, next 3 and last
// 3.
std::string pagination_link_header(std::string_view base, std::uint64_t total, std::uint64_t page,
                                   std::uint64_t limit) {
  std::uint64_t pages = 0;
  if (total != 0) {
    // A limit of 0 divides to infinity and ends at the cap below.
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
  // Written even when total is 0, and then names page 0.
  link(pages, "last");
  return out;
}

}  // namespace varqo::mock
