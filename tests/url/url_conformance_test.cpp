// Runs the web-platform-tests URL vectors that need no base URL against the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "core/json.h"
#include "url/url.h"

namespace quorvane::url {
namespace {

// Entries where libidn2's IDNA2008-based domain processing and UTS 46 (as the URL Standard uses
// it) disagree. Each is listed with the reason; the test checks they still differ, so that a
// libidn2 upgrade that fixes one shows up here.
struct KnownDifference {
  std::string_view input;
  std::string_view reason;
};
constexpr KnownDifference kKnownDifferences[] = {
    {"ftp://%e2%98%83", "U+2603 SNOWMAN is valid in UTS 46 but disallowed by IDNA2008 in libidn2"},
    {"https://%e2%98%83",
     "U+2603 SNOWMAN is valid in UTS 46 but disallowed by IDNA2008 in libidn2"},
};

bool is_high_surrogate(unsigned v) { return v >= 0xD800 && v <= 0xDBFF; }
bool is_low_surrogate(unsigned v) { return v >= 0xDC00 && v <= 0xDFFF; }

// The vectors hold lone UTF-16 surrogates ("\uD800"), which JSON parsers refuse. A browser turns
// them into U+FFFD before its URL parser sees them; do the same in the JSON text.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto escape_at = [&](std::size_t i) -> std::optional<unsigned> {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') {
      return std::nullopt;
    }
    return static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      i += 2;
      continue;
    }
    const auto v = escape_at(i);
    if (v && is_high_surrogate(*v)) {
      const auto next = escape_at(i + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
      out += "\\uFFFD";
      i += 6;
      continue;
    }
    if (v && is_low_surrogate(*v)) {
      out += "\\uFFFD";
      i += 6;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

Json load_vectors() {
  std::ifstream in(std::string(QUORVANE_TESTDATA_DIR) + "/url/urltestdata.json", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return Json::parse(replace_lone_surrogates(buffer.str()));
}

bool needs_no_base(const Json& entry) {
  const Json& base = entry["base"];
  if (base.is_null()) {
    return true;
  }
  if (base != "about:blank") {
    return false;
  }
  // Against about:blank only a fragment-only input would resolve; every other input must parse
  // as an absolute URL or fail just as it would without a base.
  const std::string input = entry["input"];
  const auto first = std::find_if(input.begin(), input.end(),
                                  [](char c) { return static_cast<unsigned char>(c) > 0x20; });
  return first == input.end() || *first != '#';
}

std::string describe_mismatch(const Json& entry, const std::optional<Url>& url) {
  std::ostringstream out;
  if (entry.value("failure", false)) {
    out << "expected failure, got " << url->href();
    return out.str();
  }
  if (!url) {
    out << "expected " << entry["href"].get<std::string>() << ", parse failed";
    return out.str();
  }
  const std::pair<const char*, std::string> actual[] = {
      {"href", url->href()},       {"protocol", url->protocol()},  {"username", url->username},
      {"password", url->password}, {"host", url->host_and_port()}, {"hostname", url->hostname()},
      {"port", url->port_text()},  {"pathname", url->pathname()},  {"search", url->search()},
      {"hash", url->hash()},
  };
  for (const auto& [name, value] : actual) {
    if (entry.contains(name) && entry[name].get<std::string>() != value) {
      out << name << ": expected \"" << entry[name].get<std::string>() << "\" got \"" << value
          << "\"; ";
    }
  }
  return out.str();
}

TEST(UrlConformance, EveryVectorWithoutBaseMatches) {
  const Json vectors = load_vectors();
  std::map<std::string_view, std::string_view> known;
  for (const auto& k : kKnownDifferences) {
    known.emplace(k.input, k.reason);
  }
  int ran = 0;
  int passed = 0;
  int differed_as_known = 0;
  for (const Json& entry : vectors) {
    if (!entry.is_object() || !needs_no_base(entry)) {
      continue;
    }
    ++ran;
    const std::string input = entry["input"];
    const auto url = parse(input);
    const bool both_failed = entry.value("failure", false) && !url;
    const std::string mismatch = both_failed ? std::string() : describe_mismatch(entry, url);
    const bool is_known = known.contains(input);
    if (mismatch.empty()) {
      ++passed;
      EXPECT_FALSE(is_known) << "listed as a known difference but now matches: " << input;
    } else if (is_known) {
      ++differed_as_known;
      std::cout << "differs as listed: \"" << input << "\": " << known.at(input) << "\n";
    } else {
      ADD_FAILURE() << "input \"" << input << "\": " << mismatch;
    }
  }
  std::cout << "URL vectors without base: " << ran << " ran, " << passed << " passed, "
            << differed_as_known << " differ as listed\n";
  EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace quorvane::url
