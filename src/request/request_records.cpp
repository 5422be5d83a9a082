/*
 * Reads a request from JSON and writes a response back as JSON. Reading hands json::read_record a
 * table that pairs each field name with the function that fills that member, while writing appends
 * text straight to a string instead of building a JSON tree first.
 */
#include "request/request_records.hpp"

#include "lib/json_write.hpp"

namespace varqo::request {

json::ReadResult read(const json::Value& v, RequestInput& out) {
  using json::Presence;
  using json::Value;
  // Entries follow the order of the struct's members, because the array form is read by position;
  // a new member needs an entry at the same place.
  static const json::Field<RequestInput> fields[] = {
      {"url", Presence::required,
       [](const Value& m, RequestInput& r) { return json::read(m, r.url); }},
      {"method", Presence::required,
       [](const Value& m, RequestInput& r) { return json::read(m, r.method); }},
      {"headers", Presence::required,
       [](const Value& m, RequestInput& r) { return read(m, r.headers); }},
      {"body", Presence::optional,
       [](const Value& m, RequestInput& r) { return json::read(m, r.body); }},
      {"bodyType", Presence::optional,
       [](const Value& m, RequestInput& r) { return json::read(m, r.bodyType); }},
      {"authType", Presence::optional,
       [](const Value& m, RequestInput& r) { return json::read(m, r.authType); }},
      {"authValue", Presence::optional,
       [](const Value& m, RequestInput& r) { return json::read(m, r.authValue); }},
  };
  return json::read_record(v, out, "RequestInput", fields);
}

void write(std::string& out, const ResponseOutput& response) {
  out += "{\"status\":";
  out += std::to_string(response.status);
  out += ",\"statusText\":";
  json::write_string(out, response.statusText);
  out += ",\"headers\":";
  write(out, response.headers);
  out += ",\"body\":";
  json::write_string(out, response.body);
  out += ",\"durationMs\":";
  out += std::to_string(response.durationMs);
  out += '}';
}

std::string to_json(const ResponseOutput& response) {
  std::string out;
  // An estimate, not a limit: a 1000-byte body with 2 headers reserves 1000 + 128 + 96 = 1224
  // bytes, and longer text makes the string grow.
  out.reserve(response.body.size() + 64 * response.headers.size() + 96);
  write(out, response);
  return out;
}

}  // namespace varqo::request
