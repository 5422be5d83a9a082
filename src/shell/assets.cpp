/*
 * Supplies the page's embedded files: it finds the asset for a request path, names its media type,
 * works out which bytes a Range header asks for, and packs or unpacks Brotli data. The functions
 * keep no state between calls. Lookups return pointers into the caller's table, which must
 * therefore outlive them.
 */
#include "shell/assets.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include "lib/text.hpp"

namespace varqo::shell {
namespace {

const EmbeddedAsset* find_exact(std::span<const EmbeddedAsset> table, std::string_view path) {
  for (const auto& asset : table)
    if (asset.path == path) return &asset;
  return nullptr;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only; nothing on overflow or any other character.
std::optional<std::size_t> parse_count(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::size_t digit = static_cast<std::size_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap. If the maximum were 255, then 25
    // followed by 5 would pass, as (255 - 5) / 10 is 25, while 25 followed by 6 would be refused,
    // as (255 - 6) / 10 is 24.
    if (value > (SIZE_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

RangeAnswer answer_range(std::string_view range_header, std::size_t size) {
  const RangeAnswer whole{200, 0, size, {}};
  std::string_view spec = trim(range_header);
  constexpr std::string_view unit = "bytes=";
  if (spec.size() < unit.size()) return whole;
  // Setting bit 0x20 lowers ASCII capitals, so "Bytes=" matches too; the equals sign already has
  // that bit and stays as it is.
  for (std::size_t i = 0; i < unit.size(); ++i)
    if ((spec[i] | 0x20) != unit[i]) return whole;  // the unit is case-insensitive
  spec = trim(spec.substr(unit.size()));
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return whole;
  const std::string_view first_text = trim(spec.substr(0, dash));
  const std::string_view last_text = trim(spec.substr(dash + 1));

  std::size_t first = 0, last = 0;
  if (first_text.empty()) {  // suffix: the final N bytes
    const auto count = parse_count(last_text);
    if (!count) return whole;
    // No bytes can satisfy a zero-length suffix or an empty body. Leaving here also keeps size - 1
    // below from wrapping around.
    if (*count == 0 || size == 0) return {416, 0, 0, "bytes */" + std::to_string(size)};
    // For a body of 1000 bytes, "bytes=-200" gives 800 to 999, and "bytes=-5000" is cut to the
    // whole body, 0 to 999, still answered as 206.
    first = size - std::min(*count, size);
    last = size - 1;
  } else {
    const auto from = parse_count(first_text);
    if (!from) return whole;
    std::optional<std::size_t> to;
    if (!last_text.empty()) {
      to = parse_count(last_text);
      // A reversed range such as "bytes=9-5" counts as bad syntax and gets the whole body, unlike
      // a start past the end, which gets 416.
      if (!to || *to < *from) return whole;
    }
    // Once this passes, size is at least 1, so size - 1 is valid. For a body of 1000 bytes,
    // "bytes=900-2000" is cut to 900-999, a length of 100, and "bytes=900-" gives the same.
    if (*from >= size) return {416, 0, 0, "bytes */" + std::to_string(size)};
    first = *from;
    last = to ? std::min(*to, size - 1) : size - 1;
  }
  return {
      206, first, last - first + 1,
      "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size)};
}

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table,
                                std::string_view request_path) {
  while (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  // Slashes are trimmed before decoding, so only literal ones are removed. "/docs/" becomes
  // "/docs" and is tried as "/docs", "/docs.html" and "/docs/index.html", while "/" becomes empty
  // and goes straight to the index page.
  std::string path = percent_decode(request_path);
  if (path.empty()) return find_exact(table, "/index.html");
  if (path.front() != '/') path.insert(path.begin(), '/');
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
    if (const auto* asset = find_exact(table, candidate)) return asset;
  return find_exact(table, "/index.html");
}

std::string_view media_type(std::string_view path) {
  // The array length must match the number of entries: a larger one would leave blank pairs at the
  // end, and a path ending in a dot would match them and get an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {"html", "text/html"},       {"htm", "text/html"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},         {"json", "application/json"},
      {"map", "application/json"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},        {"webp", "image/webp"},
      {"svg", "image/svg+xml"},    {"ico", "image/vnd.microsoft.icon"},
      {"mp4", "video/mp4"},        {"webm", "video/webm"},
      {"woff2", "font/woff2"},     {"woff", "font/woff"},
      {"ttf", "font/ttf"},         {"otf", "font/otf"},
      {"txt", "text/plain"},       {"wasm", "application/wasm"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [known, type] : types)
    if (known == ext) return type;
  return "application/octet-stream";
}

std::string brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  // Goes in as the room available and comes back as the number of bytes written, which the resize
  // below needs. An empty result means failure, since even empty input compresses to at least one
  // byte.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size,
                                             std::size_t decoded_size) {
  // One spare byte shows a stream longer than announced.
  std::string out(decoded_size + 1, '\0');
  // For an announced size of 10 there is room for 11. A stream of 9 or 11 bytes decodes but fails
  // the comparison, and one of 12 runs out of room and fails in the decoder.
  std::size_t produced = out.size();
  if (BrotliDecoderDecompress(size, data, &produced, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      produced != decoded_size)
    return std::nullopt;
  out.resize(decoded_size);
  return out;
}

}  // namespace varqo::shell
