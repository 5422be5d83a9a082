#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace varqo::json {

using Value = nlohmann::json;

// Shortest text that reads back to the same double, written the way the
// page's records expect it: "2.5", "100.0", "1e20", "1.5e-7".
std::string format_float(double value);

// Appends `text` as a JSON string literal (quotes included). Invalid UTF-8
// sequences are written as U+FFFD.
void write_string(std::string& out, std::string_view text);
// How many bytes `write_string` appends for `text`.
std::size_t string_length(std::string_view text);

// `bytes` decoded as UTF-8, each maximal invalid subsequence (as Unicode
// defines it) replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Compact JSON. Objects keep the value's member order, which for
// nlohmann::json is ascending byte order of the keys.
void write(std::string& out, const Value& value);
std::string to_text(const Value& value);

}  // namespace varqo::json
