#include "shell/assets.hpp"

#include <array>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace varqo::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const EmbeddedAsset* find_exact(std::span<const EmbeddedAsset> table, std::string_view path) {
  for (const auto& asset : table)
    if (asset.path == path) return &asset;
  return nullptr;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table,
                                std::string_view request_path) {
  while (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) return find_exact(table, "/index.html");
  if (path.front() != '/') path.insert(path.begin(), '/');
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
    if (const auto* asset = find_exact(table, candidate)) return asset;
  return find_exact(table, "/index.html");
}

std::string_view media_type(std::string_view path) {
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
  std::size_t produced = out.size();
  if (BrotliDecoderDecompress(size, data, &produced, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      produced != decoded_size)
    return std::nullopt;
  out.resize(decoded_size);
  return out;
}

}  // namespace varqo::shell
