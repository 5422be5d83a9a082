// The template passes over an answer's text: fake-data templates, then
// environment values. Plain functions, run on the server loop of the request.

#include "mock/mock_data.hpp"

#include <algorithm>

namespace varqo::mock {
namespace {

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
