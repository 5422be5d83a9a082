/*
 * Turns parsed JSON into the mock-server records and writes the start answer back as JSON text.
 * Each `read` hands json::read_record a table that pairs a key and its presence rule with a
 * function storing into one member. The table for MockConfig calls the other two overloads for the
 * elements of its nested lists.
 */
#include "mock/mock_records.hpp"

#include "lib/json_write.hpp"

namespace varqo::mock {
namespace {

using json::Field;
using json::Presence;
using json::Value;

// A field reader that stores into `Record::*member` with the plain reader of
// its type.
template <auto Member, class Record>
json::ReadResult member(const Value& v, Record& record) {
  using json::read;
  using mock::read;
  using varqo::read;
  // The call is unqualified so that the json, mock and varqo readers form one overload set, from
  // which the type of `record.*Member` picks.
  return read(v, record.*Member);
}

}  // namespace

json::ReadResult read(const Value& v, MethodConfig& out) {
  // Built on the first call and shared by later ones; the functions in it keep no state and get
  // the record as an argument.
  static const Field<MethodConfig> fields[] = {
      {"method", Presence::required, member<&MethodConfig::method>},
      {"status", Presence::required, member<&MethodConfig::status>},
      {"headers", Presence::required, member<&MethodConfig::headers>},
      {"body", Presence::required, member<&MethodConfig::body>},
  };
  return json::read_record(v, out, "MethodConfig", fields);
}

json::ReadResult read(const Value& v, FieldDef& out) {
  static const Field<FieldDef> fields[] = {
      {"name", Presence::required, member<&FieldDef::name>},
      {"type", Presence::required, member<&FieldDef::type>},
      {"value", Presence::defaulted, member<&FieldDef::value>},
  };
  return json::read_record(v, out, "FieldDef", fields);
}

json::ReadResult read(const Value& v, MockConfig& out) {
  static const Field<MockConfig> fields[] = {
      {"path", Presence::required, member<&MockConfig::path>},
      {"methods", Presence::required, member<&MockConfig::methods>},
      {"status", Presence::required, member<&MockConfig::status>},
      {"headers", Presence::required, member<&MockConfig::headers>},
      {"body", Presence::required, member<&MockConfig::body>},
      {"port", Presence::optional, member<&MockConfig::port>},
      {"delayMs", Presence::defaulted, member<&MockConfig::delayMs>},
      {"methodConfigs", Presence::defaulted,
       [](const Value& m, MockConfig& c) {
         // `member` does not fit here because the list needs a reader for its elements; `read`
         // resolves to the MethodConfig overload above.
         return json::read_list(m, c.methodConfigs,
                                [](const Value& e, MethodConfig& x) { return read(e, x); });
       }},
      {"fields", Presence::defaulted,
       [](const Value& m, MockConfig& c) {
         return json::read_list(m, c.fields,
                                [](const Value& e, FieldDef& x) { return read(e, x); });
       }},
      {"sampleData", Presence::defaulted, member<&MockConfig::sampleData>},
      {"rateLimit", Presence::defaulted, member<&MockConfig::rateLimit>},
      {"envVars", Presence::defaulted, member<&MockConfig::envVars>},
  };
  return json::read_record(v, out, "MockConfig", fields);
}

std::string to_json(const MockServerOutput& output) {
  std::string out = "{\"url\":";
  // write_string puts the quotes around the value itself, so the literals hold only keys and
  // punctuation.
  json::write_string(out, output.url);
  out += ",\"id\":";
  json::write_string(out, output.id);
  out += '}';
  return out;
}

}  // namespace varqo::mock
