/*
 * Resolves asset-scheme request paths against an AssetTable and picks a content type for the
 * answer. serve_asset trims the path, percent-decodes it, builds table keys with key_for and tries
 * four candidates in order, ending with the root index page. content_type_for sniffs leading bytes
 * with type_by_signature and looks_like_html, then falls back to type_by_extension, and a ".svg"
 * name wins outright. HTML bodies pass through sanitize_utf8 again before they are returned.
 */
#include "asset_serving.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "utf8.hpp"

namespace app_lib {
namespace {

// -1 marks a non-hex character, which makes percent_decode keep the '%' as written.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns false when the span is too short to hold sig at offset at, so short inputs are never
// read past their end.
bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view sig, std::size_t at = 0) {
  if (bytes.size() < at + sig.size()) return false;
  for (std::size_t i = 0; i < sig.size(); ++i) {
    if (bytes[at + i] != static_cast<std::uint8_t>(sig[i])) return false;
  }
  return true;
}

bool looks_like_html(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  // An optional three-byte prefix and then any whitespace are skipped before tags are tested.
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' ||
                              bytes[i] == '\r' || bytes[i] == '\f')) {
    ++i;
  }
  static constexpr std::array<std::string_view, 9> kTags = {
      "<!doctype html", "<html", "<head", "<script", "<body", "<iframe", "<title", "<style", "<!--"};
  for (std::string_view tag : kTags) {
    // A byte must follow the tag, so a file that ends right after "<html" is not taken as HTML.
    if (bytes.size() < i + tag.size() + 1) continue;
    bool match = true;
    for (std::size_t k = 0; k < tag.size() && match; ++k) {
      // Only the input is lowercased and the tags are written in lower case, so "<HTML>" matches.
      match = std::tolower(bytes[i + k]) == static_cast<unsigned char>(tag[k]);
    }
    if (!match) continue;
    const std::uint8_t next = bytes[i + tag.size()];
    // The tag must end at a space, tab, newline or '>', so "<htmlx" fails; the comment opener
    // needs no such delimiter.
    if (tag == "<!--" || next == ' ' || next == '>' || next == '\t' || next == '\n' || next == '\r') {
      return true;
    }
  }
  return false;
}

// The first matching signature wins; the RIFF check also needs WEBP at offset 8.
std::optional<std::string> type_by_signature(std::span<const std::uint8_t> b) {
  if (starts_with_bytes(b, "\x89PNG\r\n\x1a\n")) return "image/png";
  // Signatures that hold NUL bytes get an explicit length, because a plain literal would stop at
  // the first NUL.
  if (starts_with_bytes(b, std::string_view("\x00\x01\x00\x00", 4)) || starts_with_bytes(b, "true") ||
      starts_with_bytes(b, "OTTO")) {
    return "application/font-sfnt";
  }
  if (starts_with_bytes(b, "wOFF")) return "application/font-woff";
  if (starts_with_bytes(b, "wOF2")) return "font/woff2";
  if (starts_with_bytes(b, "GIF87a") || starts_with_bytes(b, "GIF89a")) return "image/gif";
  if (starts_with_bytes(b, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with_bytes(b, "RIFF") && starts_with_bytes(b, "WEBP", 8)) return "image/webp";
  if (starts_with_bytes(b, std::string_view("\x00\x00\x01\x00", 4))) return "image/vnd.microsoft.icon";
  if (starts_with_bytes(b, "%PDF-")) return "application/pdf";
  if (starts_with_bytes(b, std::string_view("\x00" "asm", 4))) return "application/wasm";
  if (looks_like_html(b)) return "text/html";
  return std::nullopt;
}

// Only the last path component counts, and its extension is lowercased: "Scripts/App.JS" gives
// text/javascript, while "v1.2/readme", "notes." or an unknown extension give text/html.
std::string type_by_extension(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  std::string ext(last.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes = {{
      {"css", "text/css"},
      {"csv", "text/csv"},
      {"gif", "image/gif"},
      {"htm", "text/html"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"},
      {"js", "text/javascript"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"mjs", "text/javascript"},
      {"otf", "font/otf"},
      {"pdf", "application/pdf"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"ttf", "application/font-sfnt"},
      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
      {"webmanifest", "application/manifest+json"},
      {"webp", "image/webp"},
      {"woff", "application/font-woff"},
      {"woff2", "font/woff2"},
      {"xml", "application/xml"},
  }};
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "text/html";
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "/" + components joined by "/"; "\" also separates and empty components vanish.
std::string key_for(std::string_view name) {
  // "a\\b//c" becomes "/a/b/c", and "" becomes "/".
  std::string key;
  std::size_t start = 0;
  // start may equal the size, so a trailing component is still visited; the loop ends through the
  // break.
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view part =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) {
      key += '/';
      key += part;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two more characters: "a%20b" decodes to "a b", while "%4G" or a trailing "%2"
    // stays as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    raw += text[i];
  }
  return sanitize_utf8(raw);
}

std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view name) {
  // The name decides before any sniffing, but case-sensitively: "X.SVG" goes through the signature
  // test and then the lowercased extension instead.
  if (ends_with(name, ".svg")) return "image/svg+xml";
  if (auto by_bytes = type_by_signature(bytes)) return *by_bytes;
  return type_by_extension(name);
}

std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view request_path) {
  // Cuts at the first '?' or '#' and drops one trailing slash, so "/docs/?x=1" becomes "/docs".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string name = percent_decode(path);
  // An empty path serves index.html; only one leading slash is removed, and key_for drops any
  // empty components that remain.
  if (name.empty()) {
    name = "index.html";
  } else if (name.front() == '/') {
    name.erase(0, 1);
  }

  // For "about" the keys are "/about", "/about.html", "/about/index.html" and then "/index.html",
  // so any unknown path falls back to the root page.
  const std::array<std::string, 4> candidates = {key_for(name), key_for(name + ".html"),
                                                 key_for(name + "/index.html"), "/index.html"};
  for (const std::string& key : candidates) {
    // get also yields nothing when an entry fails to decode, so a corrupt entry falls through to
    // the next candidate.
    auto bytes = table.get(key);
    if (!bytes) continue;
    AssetResponse response;
    response.key = key;
    // Typed by the requested name, not by the key that answered: the fallback page for "board/42"
    // has no extension and comes out as text/html, whether sniffed or not.
    response.content_type = content_type_for(*bytes, name);
    // Only ".html" keys go through sanitize_utf8; all other bodies are moved out unchanged.
    if (ends_with(key, ".html")) {
      const std::string text = sanitize_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      response.body.assign(text.begin(), text.end());
    } else {
      response.body = std::move(*bytes);
    }
    return response;
  }
  // Reached only when none of the four candidates exists and decodes.
  return std::nullopt;
}

}  // namespace app_lib
