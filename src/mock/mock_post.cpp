// The POST answer: the record with a new id and the request's members merged
// in, written straight into text for flat bodies and through a JSON value for
// the rest. Plain functions, run on the server loop of the request.

#include "mock/mock_data.hpp"

#include <algorithm>
#include <chrono>

#include <boost/container/small_vector.hpp>

#include "lib/json_write.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace varqo::mock {
namespace {

using nlohmann::json;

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

}  // namespace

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

}  // namespace varqo::mock
