/*
 * Tests the built-in asset store and the helpers that serve from it. FixtureTable compresses each
 * file with Brotli, lays the keys out with phf::build and fills an AssetTable the way the embed
 * tool does. The tests then check exact-key lookup and Brotli decoding, request paths with their
 * fallbacks to the entry page, content types from signature and name, and percent decoding. The
 * last test checks SHA-256 and Base64 against well-known vectors and the length of a script
 * record.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "asset_serving.hpp"
#include "asset_table.hpp"
#include "base64.hpp"
#include "sha256.hpp"

namespace app_lib {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> brotli(std::string_view text) {
  // The buffer is the encoder's worst-case bound plus 16 spare bytes, and size goes in as its
  // capacity and comes out as the length actually written.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// The explicit length of 8 keeps the PNG signature intact.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-png";
// The explicit length of 4 is needed because a literal with zero bytes would otherwise stop at the
// first one.
const std::string kFont = std::string("\x00\x01\x00\x00", 4) + "glyphs";
const std::string kIndex = "<!doctype html>\n<html><head><title>Quarn Plotch</title></head></html>";

// A small table built the way the embed tool builds one, plus one entry whose
// stream is damaged.
class FixtureTable {
 public:
  FixtureTable() {
    add("/index.html", kIndex);
    add("/assets/index-D3KLC6vW.js", "export const answer = 42;\n");
    add("/assets/index-BWi3Oe0n.css", "body { margin: 0 }");
    add("/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    add("/favicon.png", kPng);
    add("/fonts/Merrowscript-Regular.ttf", kFont);
    add("/manifest.json", "{\"name\":\"Quarn Plotch\"}");
    add("/_redirects", "/* /index.html 200");
    add("/docs/index.html", "<html><body>docs</body></html>");
    add("/notes.txt", "plain words");
    add("/big.js", std::string(50000, 'x') + "tail");
    std::vector<std::uint8_t> broken = brotli("this entry will not decode");
    // Cutting the stream in half leaves it unfinished, so decoding must fail.
    broken.resize(broken.size() / 2);
    compressed_["/broken.js"] = broken;
    build();
  }

  const AssetTable& table() const { return table_; }

 private:
  void add(const std::string& key, const std::string& text) { compressed_[key] = brotli(text); }

  void build() {
    // keys_ comes from a std::map, so it is in sorted order; phf::build then gives each slot's
    // index into it through layout.order.
    for (const auto& [key, data] : compressed_) keys_.push_back(key);
    std::vector<std::string_view> views(keys_.begin(), keys_.end());
    layout_ = phf::build(views);
    for (std::size_t slot = 0; slot < keys_.size(); ++slot) {
      // Entries are stored in the slot order the layout chose, so a key's hash lands on its own
      // entry.
      const std::string& key = keys_[layout_.order[slot]];
      entries_.push_back({key, compressed_.at(key)});
    }
    table_.key = layout_.seed;
    table_.displacements = layout_.displacements;
    table_.entries = entries_;
  }

  std::map<std::string, std::vector<std::uint8_t>> compressed_;
  std::vector<std::string> keys_;
  phf::Layout layout_;
  std::vector<AssetEntry> entries_;
  AssetTable table_;
};

TEST(AssetTable, GetDecodesExactKeysOnly) {
  FixtureTable fixture;
  const AssetTable& t = fixture.table();
  EXPECT_EQ(t.get("/favicon.png"), bytes_of(kPng));
  // The size is 50,000 'x' bytes plus the 4-byte "tail".
  EXPECT_EQ(t.get("/big.js")->size(), 50004u);  // many 4,096-byte rounds
  EXPECT_FALSE(t.get("/Favicon.png"));  // case-sensitive
  EXPECT_FALSE(t.get("favicon.png"));   // keys carry the leading "/"
  EXPECT_FALSE(t.get("/missing.png"));
  EXPECT_FALSE(t.get("/broken.js"));    // a damaged stream counts as missing
}

// A valid stream followed by one extra zero byte, text that is not Brotli, and empty input are all
// rejected.
TEST(AssetTable, BrotliDecodeRejectsTrailingBytesAndGarbage) {
  std::vector<std::uint8_t> stream = brotli("hello");
  EXPECT_EQ(brotli_decode(stream), bytes_of("hello"));
  stream.push_back(0);
  EXPECT_FALSE(brotli_decode(stream));
  EXPECT_FALSE(brotli_decode(bytes_of("definitely not brotli")));
  EXPECT_FALSE(brotli_decode({}));
}

// Each request must resolve to a table key and a content type. Query strings, fragments, percent
// escapes and repeated or backslash separators are normalised first, and then ".html" and
// "/index.html" are tried before falling back to the entry page.
TEST(AssetServing, RequestPathsAndFallbacks) {
  FixtureTable fixture;
  struct Case {
    std::string request;
    std::string key;
    std::string type;
  };
  const std::vector<Case> cases = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},                // + ".html"
      {"/index.html?scene=4#top", "/index.html", "text/html"},  // query and fragment ignored
      {"/favicon.png#x", "/favicon.png", "image/png"},
      {"/assets/", "/index.html", "text/html"},              // trailing slash: entry page
      {"/scenes/123", "/index.html", "text/html"},           // unknown path: entry page
      {"/docs", "/docs/index.html", "text/html"},            // + "/index.html"
      {"/docs/", "/docs/index.html", "text/html"},
      {"/icon%2Esvg", "/icon.svg", "image/svg+xml"},         // percent-encoded name
      {"/fonts/Merrowscript%2DRegular.ttf", "/fonts/Merrowscript-Regular.ttf", "application/font-sfnt"},
      {"//assets\\index-D3KLC6vW.js", "/assets/index-D3KLC6vW.js", "text/javascript"},  // separators collapse
      {"/assets/index-BWi3Oe0n.css", "/assets/index-BWi3Oe0n.css", "text/css"},
      {"/manifest.json", "/manifest.json", "application/json"},
      {"/_redirects", "/_redirects", "text/html"},           // no extension
      {"/notes.txt", "/notes.txt", "text/plain"},
      {"/broken.js", "/index.html", "text/html"},           // corrupt entry: next fallbacks
      {"/missing.css", "/index.html", "text/html"},          // typed by the entry page's bytes
  };
  for (const Case& c : cases) {
    const auto answer = serve_asset(fixture.table(), c.request);
    ASSERT_TRUE(answer) << c.request;
    EXPECT_EQ(answer->key, c.key) << c.request;
    EXPECT_EQ(answer->content_type, c.type) << c.request;
  }
  // Checks that the served body is the decompressed text and not the stored stream.
  EXPECT_EQ(serve_asset(fixture.table(), "/assets/index-D3KLC6vW.js")->body, bytes_of("export const answer = 42;\n"));
}

// An empty table has no entry page to fall back to, so every request yields nothing.
TEST(AssetServing, NothingWhenEvenTheEntryPageIsMissing) {
  AssetTable empty;
  EXPECT_FALSE(serve_asset(empty, "/"));
  EXPECT_FALSE(serve_asset(empty, "/index.html"));
}

// Byte signatures decide first, except that a ".svg" name is trusted. Markup is recognised even
// after leading spaces, and an unknown or missing extension falls back to text/html. In
// "dir.d/no-dot", a dot in a directory name does not count as an extension.
TEST(ContentType, SignatureFirstThenExtension) {
  struct Case {
    std::string bytes;
    std::string name;
    std::string type;
  };
  const std::vector<Case> cases = {
      {kPng, "favicon.png", "image/png"},
      {kPng, "picture.bin", "image/png"},  // signature wins over the name
      {kFont, "fonts/a.ttf", "application/font-sfnt"},
      {"<svg/>", "a.svg", "image/svg+xml"},
      {"<!DOCTYPE html><p>", "a.svg", "image/svg+xml"},  // ".svg" is typed by its name
      {"<!DOCTYPE html><p>", "page", "text/html"},
      {"  <html lang=en>", "x.css", "text/html"},
      {"a{}", "x.css", "text/css"},
      {"let a", "m.mjs", "text/javascript"},
      {"let a", "M.JS", "text/javascript"},
      {"{}", "a.json", "application/json"},
      {"\x00\x00\x01\x00", "favicon.ico", "image/vnd.microsoft.icon"},
      {"words", "read.me.txt", "text/plain"},
      {"words", "file.unknownext", "text/html"},
      {"words", "no-dot", "text/html"},
      {"words", "dir.d/no-dot", "text/html"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> b(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(content_type_for(b, c.name), c.type) << c.name;
  }
}

// A "%FF" escape is not valid UTF-8 and becomes U+FFFD (EF BF BD). An escape with only one hex
// digit or with no hex digits is kept literally.
TEST(PercentDecode, DecodesAndReplacesMalformedUtf8) {
  EXPECT_EQ(percent_decode("/icon%2Esvg"), "/icon.svg");
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode("/caf%C3%A9"), "/caf\xC3\xA9");
  EXPECT_EQ(percent_decode("/bad%FF"), "/bad\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode("/half%4"), "/half%4");
  EXPECT_EQ(percent_decode("/zz%zz"), "/zz%zz");
}

TEST(ScriptRecords, Sha256AndBase64MatchKnownVectors) {
  // Each byte is written as two lowercase hex digits, high nibble first.
  const auto hex = [](const std::array<std::uint8_t, 32>& d) {
    std::string s;
    for (std::uint8_t b : d) {
      static constexpr char k[] = "0123456789abcdef";
      s += k[b >> 4];
      s += k[b & 15];
    }
    return s;
  };
  EXPECT_EQ(hex(sha256(bytes_of(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256(bytes_of("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the padding spills into a second block.
  EXPECT_EQ(hex(sha256(bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A thousand bytes span many 64-byte blocks, which exercises the running state between them.
  EXPECT_EQ(hex(sha256(std::vector<std::uint8_t>(1000, 'a'))),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  // The padding cases show 1 input byte giving two '=' and 2 bytes giving one. A 32-byte digest
  // makes 11 groups of 4, so 44 characters, and these with the 9 quoting characters make the 53
  // checked last.
  EXPECT_EQ(base64_encode(bytes_of("")), "");
  EXPECT_EQ(base64_encode(bytes_of("f")), "Zg==");
  EXPECT_EQ(base64_encode(bytes_of("fo")), "Zm8=");
  EXPECT_EQ(base64_encode(bytes_of("foo")), "Zm9v");
  // The bits 111111 111111 111011 111101 give indexes 63, 63, 59 and 61, which are "/", "/", "7"
  // and "9".
  EXPECT_EQ(base64_encode(bytes_of("\xff\xfe\xfd")), "//79");
  // A record is "'sha256-" + 44 Base64 characters + "'".
  EXPECT_EQ(("'sha256-" + base64_encode(sha256(bytes_of("x"))) + "'").size(), 53u);
}

}  // namespace
}  // namespace app_lib
