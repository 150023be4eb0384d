/*
 * Compresses small files in memory and puts them through the steps that answer a page request:
 * choose a file by path, unpack it, name its content type and, for the HTML document, fill in
 * nonces and build the matching policy. Four tests start from the five files of page(); the
 * serve_page_file tests check the steps joined together, the others one step alone. The order of
 * files inside page() matters, because the decompression test picks one by index.
 */
#include "window/page_server.h"

#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "window/content_policy.h"
#include "window/page_files.h"

namespace quorvane::window {
namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";

const std::string kDocument =
    "<!doctype html><html><head>"
    "<script async src=\"https://cdn.orvelline.com/script.js\" "
    "nonce=\"__QUORVANE_SCRIPT_NONCE__\"></script>"
    "<style nonce=\"__QUORVANE_STYLE_NONCE__\">html,body{margin:0}</style>"
    "</head><body><div id=\"root\"></div></body></html>";

// Brotli streams made here, the way the build step makes them.
class EmbeddedFiles {
 public:
  // The buffer starts at the encoder's upper bound. `size` goes in as that capacity and comes back
  // as the number of bytes written, which the resize then keeps. The key and the stream are stored
  // before the EmbeddedFile is made, so that its span points at the stored bytes and not at a
  // local string.
  void add(std::string key, const std::string& plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                      reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    keys_.push_back(std::move(key));
    streams_.push_back(std::move(out));
    files_.push_back(EmbeddedFile{
        keys_.back(),
        {reinterpret_cast<const unsigned char*>(streams_.back().data()), streams_.back().size()},
        plain.size()});
  }
  // The span is good until the next add(), which may reallocate files_.
  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  // A deque leaves its elements in place on push_back. A vector could move its strings when it
  // grows, and the bytes of a short string move with it, which would leave earlier spans dangling.
  // Moving the whole object keeps the addresses, so page() can return it by value; a copy would
  // still point into its source.
  std::deque<std::string> keys_;
  std::deque<std::string> streams_;
  std::vector<EmbeddedFile> files_;
};

EmbeddedFiles page() {
  EmbeddedFiles files;
  files.add("/index.html", kDocument);
  files.add("/assets/index-CtoSlrf3.js", "console.log('page')");
  files.add("/assets/index-CPZ0sJzP.css", "body{color:red}");
  files.add("/assets/quorvane-hero-DzOUHj5Q.webp", kPng);
  files.add("/docs/index.html", "<p>docs</p>");
  return files;
}

TEST(FindPageFileTest, LooksUpTheKeyThenItsIndexThenThePageDocument) {
  const auto files = page();
  // "/docs" is no key, but "/docs/index.html" is, so the second step finds it.
  // "/assets/missing.js" fails both steps and gets the page document, not a null result.
  struct Case {
    std::string path;
    std::string key;
  } cases[] = {
      {"/assets/index-CtoSlrf3.js", "/assets/index-CtoSlrf3.js"},
      {"/docs", "/docs/index.html"},
      {"/", "/index.html"},
      {"/app", "/index.html"},
      {"/app/companies/42", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/ASSETS/index-CtoSlrf3.js", "/index.html"},  // keys are case-sensitive
  };
  for (const auto& c : cases) {
    const EmbeddedFile* file = find_page_file(files.files(), c.path);
    ASSERT_NE(file, nullptr) << c.path;
    EXPECT_EQ(file->key, c.key) << c.path;
  }
  // Without "/index.html" the last step has nothing to fall back on, so the result is null.
  EmbeddedFiles no_document;
  no_document.add("/a.js", "x");
  EXPECT_EQ(find_page_file(no_document.files(), "/"), nullptr);
}

TEST(ContentTypeTest, SignatureFirstThenExtension) {
  const std::string jpeg("\xFF\xD8\xFF\xE0 jfif", 9);
  // The length must be given: built from the literal alone, the string would end at the first zero
  // byte, after five characters. 4 bytes each for RIFF, the size, WEBP and "VP8 " make 16.
  const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
  // Where the data has a known signature, the name loses: PNG data under .webp is image/png. An
  // svg element after an HTML doctype does not count as an SVG signature, so that row stays
  // text/html. Extensions are compared without regard to case, as .CSS shows.
  struct Case {
    std::string key;
    std::string data;
    std::string type;
  } cases[] = {
      {"/assets/hero.webp", kPng, "image/png"},  // PNG data under a .webp name
      {"/a.png", jpeg, "image/jpeg"},
      {"/a.bin", "GIF89a....", "image/gif"},
      {"/a.png", webp, "image/webp"},
      {"/logo", "<?xml version=\"1.0\"?>\n<!-- art --><svg xmlns=\"x\"/>", "image/svg+xml"},
      {"/logo.txt", "  <svg viewBox=\"0 0 1 1\"></svg>", "image/svg+xml"},
      {"/index.html", "<!doctype html><svg></svg>", "text/html"},
      {"/drawing", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x\">\n<svg>",
       "image/svg+xml"},
      {"/assets/index.js", "export {}", "text/javascript"},
      {"/assets/index.mjs", "export {}", "text/javascript"},
      {"/assets/index.CSS", "body{}", "text/css"},
      {"/data.json", "{}", "application/json"},
      {"/font.woff2", "wOF2....", "font/woff2"},
      {"/icon.svg", "not really svg", "image/svg+xml"},
      {"/blob", "plain bytes", "application/octet-stream"},
      {"/archive.tar.unknown", "x", "application/octet-stream"},
      {"/short.png", "\x89P", "image/png"},  // too short for a signature: the name decides
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.key, c.data), c.type) << c.key;
  }
}

TEST(DecompressTest, RefusesADamagedStreamOrAWrongSize) {
  auto files = page();
  // Index 1 is the script, the second file page() adds.
  const EmbeddedFile good = files.files()[1];
  EXPECT_EQ(decompress(good), std::optional<std::string>("console.log('page')"));

  EmbeddedFile wrong_size = good;
  // The script is 19 characters long, so the two wrong sizes tried are 18 and then 20, one on
  // either side.
  wrong_size.plain_size -= 1;
  EXPECT_EQ(decompress(wrong_size), std::nullopt);
  wrong_size.plain_size += 2;
  EXPECT_EQ(decompress(wrong_size), std::nullopt);

  EmbeddedFile truncated = good;
  // first() narrows the view of this copy alone; the stored stream is not changed.
  truncated.brotli = truncated.brotli.first(truncated.brotli.size() / 2);
  EXPECT_EQ(decompress(truncated), std::nullopt);
}

// `before` becomes part of the regular expression, so callers may pass patterns such as [^>]*, and
// special characters in it are not taken literally. No match gives an empty string, which the
// length checks of the caller then catch.
std::string nonce_in(const std::string& text, const std::string& before) {
  std::smatch m;
  const std::regex pattern(before + "([A-Za-z0-9+/=]+)");
  return std::regex_search(text, m, pattern) ? m[1].str() : std::string();
}

TEST(ServePageFileTest, DocumentCarriesFreshNoncesThatMatchItsPolicy) {
  const auto files = page();
  const PageResponse first = serve_page_file(files.files(), "/app");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.content_type, "text/html");
  ASSERT_TRUE(first.content_security_policy);
  EXPECT_THAT(first.body, Not(HasSubstr("__QUORVANE_")));

  const std::string script_nonce = nonce_in(first.body, "script async [^>]*nonce=\"");
  const std::string style_nonce = nonce_in(first.body, "<style nonce=\"");
  ASSERT_EQ(script_nonce.size(), 24u);  // 16 bytes in Base64
  ASSERT_EQ(style_nonce.size(), 24u);
  EXPECT_NE(script_nonce, style_nonce);
  // Building the policy again from the nonces found in the body shows that header and document
  // carry the same pair, script first and style second.
  const DocumentNonces nonces{script_nonce, style_nonce};
  EXPECT_EQ(*first.content_security_policy, page_policy(&nonces));
  EXPECT_THAT(*first.content_security_policy,
              HasSubstr("script-src 'self' 'unsafe-inline' https://cdn.orvelline.com 'nonce-" +
                        script_nonce + "'"));
  EXPECT_THAT(*first.content_security_policy,
              HasSubstr("style-src 'self' 'unsafe-inline' 'nonce-" + style_nonce + "'"));

  // "/app" and "/index.html" both lead to the same document, so a difference between the two
  // answers comes from the nonces.
  const PageResponse second = serve_page_file(files.files(), "/index.html");
  EXPECT_NE(nonce_in(second.body, "<style nonce=\""), style_nonce);
  EXPECT_NE(*second.content_security_policy, *first.content_security_policy);
}

TEST(ServePageFileTest, OtherFilesComeAsTheyAreWithoutPolicy) {
  const auto files = page();
  const PageResponse script = serve_page_file(files.files(), "/assets/index-CtoSlrf3.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(script.body, "console.log('page')");
  EXPECT_FALSE(script.content_security_policy);

  const PageResponse hero = serve_page_file(files.files(), "/assets/quorvane-hero-DzOUHj5Q.webp");
  EXPECT_EQ(hero.content_type, "image/png");
  EXPECT_EQ(hero.body, kPng);

  // With no files at all even the fallback document is absent, which gives 404.
  EXPECT_EQ(serve_page_file({}, "/").status, 404);
}

TEST(PagePolicyTest, SixDirectivesInTheirOrder) {
  EXPECT_EQ(page_policy(),
            "default-src 'self'; "
            "connect-src 'self' http://127.0.0.1:* http://localhost:* https: ws://127.0.0.1:* "
            "ws://localhost:*; "
            "img-src 'self' data: blob: asset: http://asset.localhost; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'unsafe-inline' https://cdn.orvelline.com; "
            "font-src 'self'");
}

// The script placeholder stands twice and both become S1; a name with the same prefix that is
// neither placeholder stays as it is.
TEST(FillNoncesTest, ReplacesEveryPlaceholderAndNothingElse) {
  const DocumentNonces nonces{"S1", "T2"};
  EXPECT_EQ(fill_nonces("a __QUORVANE_SCRIPT_NONCE__ b __QUORVANE_STYLE_NONCE__ "
                        "__QUORVANE_SCRIPT_NONCE__ __QUORVANE_OTHER__",
                        nonces),
            "a S1 b T2 S1 __QUORVANE_OTHER__");
}

}  // namespace
}  // namespace quorvane::window
