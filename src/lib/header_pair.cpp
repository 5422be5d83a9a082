/*
 * Reads header pairs from JSON and appends them as compact JSON, singly or as lists. The field
 * table lets the record reader accept a pair as an object or as a two-element array, key first.
 */
#include "lib/header_pair.hpp"

#include "lib/json_write.hpp"

namespace varqo {

json::ReadResult read(const json::Value& v, HeaderPair& out) {
  using json::Presence;
  static const json::Field<HeaderPair> fields[] = {
      {"key", Presence::required,
       [](const json::Value& m, HeaderPair& p) { return json::read(m, p.key); }},
      {"value", Presence::required,
       [](const json::Value& m, HeaderPair& p) { return json::read(m, p.value); }},
  };
  return json::read_record(v, out, "HeaderPair", fields);
}

json::ReadResult read(const json::Value& v, std::vector<HeaderPair>& out) {
  // The list is replaced only when every element reads; one bad pair fails it all.
  return json::read_list(v, out, [](const json::Value& e, HeaderPair& p) { return read(e, p); });
}

void write(std::string& out, const HeaderPair& pair) {
  out += "{\"key\":";
  json::write_string(out, pair.key);
  out += ",\"value\":";
  json::write_string(out, pair.value);
  out += '}';
}

void write(std::string& out, const std::vector<HeaderPair>& pairs) {
  out += '[';
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Commas go before every element but the first, so an empty list gives `[]`.
    if (i) out += ',';
    write(out, pairs[i]);
  }
  out += ']';
}

}  // namespace varqo
