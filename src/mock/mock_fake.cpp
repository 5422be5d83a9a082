// Fake values for the "{{$...}}" templates and the random source behind
// them, on the server loop of the request.

#include "mock/mock_data.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "http/http_text.hpp"

namespace varqo::mock {
namespace {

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

// The bound comes from the table's own size, so an added entry is drawn without further changes.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& table, Xoshiro256pp& g) {
  return table[g.below(N)];
}

// Two 64-bit draws fill the 16 bytes, lowest byte first, before six of the bits are overwritten
// with the UUID version and variant.
std::string uuid_v4(Xoshiro256pp& g) {
  std::array<unsigned char, 16> bytes{};
  for (std::size_t k = 0; k < 16; k += 8) {
    const std::uint64_t word = g.next();
    for (std::size_t b = 0; b < 8; ++b) bytes[k + b] = static_cast<unsigned char>(word >> (8 * b));
  }
  // The high half of byte 6 becomes the version digit: 0xAB turns into 0x4B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  // The top two bits become 10, so 0xFF turns into 0xBF and this group starts with 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t k = 0; k < 16; ++k) {
    // Dashes before bytes 4, 6, 8 and 10 group the digits 8-4-4-4-12; 32 digits and 4 dashes fill
    // the 36 reserved.
    if (k == 4 || k == 6 || k == 8 || k == 10) out += '-';
    out += hex[bytes[k] >> 4];
    out += hex[bytes[k] & 0xF];
  }
  return out;
}

std::string timestamp_now() {
  using namespace std::chrono;
  auto now = time_point_cast<milliseconds>(system_clock::now());
  // A clock set before 1970 is read as the epoch, giving 1970-01-01T00:00:00.000Z.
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

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Relies on fake_value having checked the prefix and the closing parenthesis, since both are cut
// off unseen. For "$randomNumber(1, 6)", 19 characters long, args is the 4 characters from 14 on:
// "1, 6".
std::string random_number(std::string_view token, LazyRandom& random) {
  constexpr std::string_view prefix = "$randomNumber(";
  const std::string_view args = token.substr(prefix.size(), token.size() - prefix.size() - 1);
  const auto comma = args.find(',');
  if (comma == std::string_view::npos) return std::string(token);
  // Each unreadable bound falls back on its own, so "(x, 6)" draws with the bounds 0 and 6.
  const std::int64_t lo = parse_signed(trim(args.substr(0, comma))).value_or(0);
  const std::int64_t hi = parse_signed(trim(args.substr(comma + 1))).value_or(100);
  // Equal or reversed bounds yield lo without touching the random source, so (9, 3) gives "9".
  if (lo >= hi) return std::to_string(lo);
  return std::to_string(random.get().between(lo, hi));
}

// Seeds on the first call and reuses the generator afterwards. A failed seeding throws before
// generator_ is set, so the next call tries again; answer_admitted turns the exception into a 500.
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
    // getrandom may return fewer bytes than asked, so each round continues at the offset reached.
    const ssize_t n = getrandom(bytes + got, sizeof seed - got, 0);
    if (n < 0) {
      // A signal interrupting the call is no failure; other errors end the seeding.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  return Xoshiro256pp(seed);
}

// Unknown tokens come back unchanged. random.get() is called only in branches that draw, so
// "$timestamp" alone works even when the system's random source fails.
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

}  // namespace varqo::mock
