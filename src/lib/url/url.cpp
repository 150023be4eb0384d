/*
 * Turns the text of an absolute URL into a Url and writes a Url back as text. parse() cleans the
 * input with preprocess() and runs a Parser over it, a state machine that reads one byte per step,
 * gathers a component in buffer_ and stores it, already encoded, in url_. Hosts are handed to
 * parse_host, and the scheme found first decides which later rules apply. The getters at the end
 * do no encoding of their own: they join the stored parts, and href() builds on the others.
 */
#include "url/url.h"

#include <array>
#include <charconv>
#include <cstddef>

#include "core/text.h"
#include "url/host.h"
#include "url/percent_encoding.h"

namespace quorvane::url {
namespace {

// Lies outside the 0 to 255 that at() answers for real bytes, so it cannot be mistaken for input.
constexpr int kEof = -1;

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// The answer points into the static table and stays valid for as long as the program runs; nullptr
// means a non-special scheme.
const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) {
      return &s;
    }
  }
  return nullptr;
}

// The Path encode set leaves "%" and "." alone, so an escaped dot arrives here as it was written
// and has to be recognised in that form too.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ascii_case_insensitive(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ascii_case_insensitive(s, ".%2e") ||
         equals_ascii_case_insensitive(s, "%2e.") || equals_ascii_case_insensitive(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// Strips leading and trailing C0 controls and spaces, then drops every tab and newline, and
// replaces ill-formed UTF-8 so that the parser only ever sees scalar values.
std::string preprocess(std::string_view input) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
    ++begin;
  }
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) {
    --end;
  }
  std::string cleaned;
  cleaned.reserve(end - begin);
  // Tabs and newlines go before the UTF-8 repair, so a multi-byte character split by a newline is
  // joined again instead of being replaced. "ht\ntp:" reads as "http:".
  for (std::size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') {
      cleaned.push_back(c);
    }
  }
  return to_well_formed_utf8(cleaned);
}

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Holds the state of one parse; run() moves url_ out, so an instance serves a single call. The
// states share buffer_, and a state that is done with it leaves it empty for the next, except
// where FileHost passes a drive letter on to Path.
class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {}

  std::optional<Url> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (pointer_ = 0;; ++pointer_) {
      if (!step()) {
        return std::nullopt;
      }
      if (pointer_ >= size) {
        break;
      }
    }
    return std::move(url_);
  }

 private:
  int at(std::ptrdiff_t i) const {
    if (i < 0 || i >= static_cast<std::ptrdiff_t>(input_.size())) {
      return kEof;
    }
    return static_cast<unsigned char>(input_[static_cast<std::size_t>(i)]);
  }
  int c() const { return at(pointer_); }
  bool remaining_starts_with(char ch) const { return at(pointer_ + 1) == ch; }
  bool special() const { return special_ != nullptr; }
  bool is_slash(int ch) const { return ch == '/' || (special() && ch == '\\'); }

  bool parse_host_into_url(std::string_view text) {
    auto host = parse_host(text, !special());
    if (!host) {
      return false;
    }
    url_.host = std::move(*host);
    return true;
  }

  void shorten_path() {
    auto& path = url_.path_segments;
    if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) {
      path.pop_back();
    }
  }

  bool step() {
    const int ch = c();
    switch (state_) {
      case State::SchemeStart:
        if (is_ascii_alpha(ch)) {
          buffer_.push_back(ascii_lower(static_cast<char>(ch)));
          state_ = State::Scheme;
          return true;
        }
        return false;  // No scheme, and there is no base to resolve against.

      case State::Scheme:
        if (is_ascii_alpha(ch) || is_ascii_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
          buffer_.push_back(ascii_lower(static_cast<char>(ch)));
          return true;
        }
        if (ch != ':') {
          return false;
        }
        url_.scheme = std::move(buffer_);
        buffer_.clear();
        special_ = find_special(url_.scheme);
        if (url_.scheme == "file") {
          state_ = State::File;
        } else if (special()) {
          state_ = State::SpecialAuthoritySlashes;
        } else if (remaining_starts_with('/')) {
          state_ = State::PathOrAuthority;
          // Skips the first slash, so PathOrAuthority judges the byte after it: a second slash
          // opens an authority, anything else belongs to a path.
          ++pointer_;
        } else {
          url_.opaque_path = true;
          state_ = State::OpaquePath;
        }
        return true;

      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (ch == '/' && remaining_starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        return true;

      case State::SpecialAuthorityIgnoreSlashes:
        if (ch != '/' && ch != '\\') {
          state_ = State::Authority;
          --pointer_;
        }
        return true;

      case State::PathOrAuthority:
        if (ch == '/') {
          state_ = State::Authority;
        } else {
          state_ = State::Path;
          --pointer_;
        }
        return true;

      case State::Authority:
        if (ch == '@') {
          if (at_sign_seen_) {
            buffer_.insert(0, "%40");
          }
          at_sign_seen_ = true;
          for (const char b : buffer_) {
            // The first ":" separates username from password and is dropped; later ones are data,
            // so "u:p:q@" gives the password "p%3Aq".
            if (b == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b,
                                   EncodeSet::Userinfo);
          }
          buffer_.clear();
          return true;
        }
        if (ch == kEof || is_slash(ch) || ch == '?' || ch == '#') {
          if (at_sign_seen_ && buffer_.empty()) {
            return false;
          }
          pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = State::Host;
          return true;
        }
        buffer_.push_back(static_cast<char>(ch));
        return true;

      case State::Host:
        // Inside brackets a colon belongs to an IPv6 address and does not start the port.
        if (ch == ':' && !inside_brackets_) {
          if (buffer_.empty() || !parse_host_into_url(buffer_)) {
            return false;
          }
          buffer_.clear();
          state_ = State::Port;
          return true;
        }
        if (ch == kEof || is_slash(ch) || ch == '?' || ch == '#') {
          --pointer_;
          if (special() && buffer_.empty()) {
            return false;
          }
          if (!parse_host_into_url(buffer_)) {
            return false;
          }
          buffer_.clear();
          state_ = State::PathStart;
          return true;
        }
        if (ch == '[') {
          inside_brackets_ = true;
        } else if (ch == ']') {
          inside_brackets_ = false;
        }
        buffer_.push_back(static_cast<char>(ch));
        return true;

      case State::Port:
        if (is_ascii_digit(ch)) {
          buffer_.push_back(static_cast<char>(ch));
          return true;
        }
        if (ch == kEof || is_slash(ch) || ch == '?' || ch == '#') {
          if (!buffer_.empty()) {
            // Leading zeros are dropped before the length test, so "00080" is 80 and "000" is 0.
            // At most five digits reach from_chars, so the value cannot overflow before it is
            // compared with 65535. `digits` looks into buffer_, which is why the buffer is cleared
            // after the conversion.
            std::size_t first = buffer_.find_first_not_of('0');
            std::string_view digits = first == std::string::npos
                                          ? std::string_view("0")
                                          : std::string_view(buffer_).substr(first);
            if (digits.size() > 5) {
              return false;
            }
            unsigned value = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (value > 65535) {
              return false;
            }
            const auto port = static_cast<std::uint16_t>(value);
            if (special() && special_->default_port == port) {
              url_.port.reset();
            } else {
              url_.port = port;
            }
            buffer_.clear();
          }
          state_ = State::PathStart;
          --pointer_;
          return true;
        }
        return false;

      case State::File:
        url_.host = std::string();
        if (ch == '/' || ch == '\\') {
          state_ = State::FileSlash;
        } else {
          state_ = State::Path;
          --pointer_;
        }
        return true;

      case State::FileSlash:
        if (ch == '/' || ch == '\\') {
          state_ = State::FileHost;
        } else {
          state_ = State::Path;
          --pointer_;
        }
        return true;

      case State::FileHost:
        if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
          --pointer_;
          // The buffer is kept in this branch: Path then reads the delimiter again and stores "C:"
          // as a segment. The other branches leave it empty so that no host text leaks into the
          // path.
          if (is_windows_drive_letter(buffer_)) {
            // "file://C:/x" names a drive, not a host: the buffer becomes the first segment.
            state_ = State::Path;
          } else if (buffer_.empty()) {
            url_.host = std::string();
            state_ = State::PathStart;
          } else {
            if (!parse_host_into_url(buffer_)) {
              return false;
            }
            if (url_.host == "localhost") {
              url_.host = std::string();
            }
            buffer_.clear();
            state_ = State::PathStart;
          }
          return true;
        }
        buffer_.push_back(static_cast<char>(ch));
        return true;

      case State::PathStart:
        if (special()) {
          state_ = State::Path;
          if (ch != '/' && ch != '\\') {
            --pointer_;
          }
        } else if (ch == '?') {
          url_.query = std::string();
          state_ = State::Query;
        } else if (ch == '#') {
          url_.fragment = std::string();
          state_ = State::Fragment;
        } else if (ch != kEof) {
          state_ = State::Path;
          if (ch != '/') {
            --pointer_;
          }
        }
        return true;

      case State::Path:
        if (ch == kEof || is_slash(ch) || ch == '?' || ch == '#') {
          const bool slash = is_slash(ch);
          // A dot segment that ends the path leaves an empty segment behind to keep the trailing
          // slash: "/a/b/.." pops "b", adds "" and reads "/a/". Followed by a slash it adds
          // nothing, so "/a/../b" is "/b".
          if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!slash) {
              url_.path_segments.emplace_back();
            }
          } else if (is_single_dot_segment(buffer_)) {
            if (!slash) {
              url_.path_segments.emplace_back();
            }
          } else {
            // The Path set does not escape "|", so "C|" arrives intact and is stored as "C:", the
            // form that shorten_path() protects.
            if (url_.scheme == "file" && url_.path_segments.empty() &&
                is_windows_drive_letter(buffer_)) {
              buffer_[1] = ':';
            }
            url_.path_segments.push_back(buffer_);
          }
          buffer_.clear();
          if (ch == '?') {
            url_.query = std::string();
            state_ = State::Query;
          } else if (ch == '#') {
            url_.fragment = std::string();
            state_ = State::Fragment;
          }
          return true;
        }
        append_percent_encoded(buffer_, static_cast<char>(ch), EncodeSet::Path);
        return true;

      case State::OpaquePath:
        if (ch == '?') {
          url_.query = std::string();
          state_ = State::Query;
        } else if (ch == '#') {
          url_.fragment = std::string();
          state_ = State::Fragment;
        } else if (ch != kEof) {
          append_percent_encoded(url_.opaque_path_text, static_cast<char>(ch),
                                 EncodeSet::C0Control);
        }
        return true;

      case State::Query:
        if (ch == '#' || ch == kEof) {
          // The states that lead here have set url_.query to an empty string, so it can be
          // dereferenced and a bare "?" stays distinct from no query.
          for (const char b : buffer_) {
            append_percent_encoded(*url_.query, b,
                                   special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          }
          buffer_.clear();
          if (ch == '#') {
            url_.fragment = std::string();
            state_ = State::Fragment;
          }
          return true;
        }
        buffer_.push_back(static_cast<char>(ch));
        return true;

      case State::Fragment:
        if (ch != kEof) {
          append_percent_encoded(*url_.fragment, static_cast<char>(ch), EncodeSet::Fragment);
        }
        return true;
    }
    return false;
  }

  std::string input_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::SchemeStart;
  std::string buffer_;
  const SpecialScheme* special_ = nullptr;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  Url url_;
};

}  // namespace

bool Url::is_special() const { return find_special(scheme) != nullptr; }

std::string Url::href() const {
  std::string out = protocol();
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += '@';
    }
    out += host_and_port();
  } else if (!opaque_path && path_segments.size() > 1 && path_segments[0].empty()) {
    // Keeps "web+demo:/.//not-a-host/" from reading back as a URL with a host.
    out += "/.";
  }
  out += pathname();
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_and_port() const {
  if (!host) {
    return {};
  }
  if (!port) {
    return *host;
  }
  return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const { return host.value_or(std::string()); }

std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

// One slash goes before every segment, so no segments give "" and a single empty one gives "/".
std::string Url::pathname() const {
  if (opaque_path) {
    return opaque_path_text;
  }
  std::string out;
  for (const auto& segment : path_segments) {
    out += '/';
    out += segment;
  }
  return out;
}

// A present but empty query reads as "", although href() still shows its "?"; hash() treats the
// fragment likewise.
std::string Url::search() const { return query && !query->empty() ? "?" + *query : std::string(); }

std::string Url::hash() const {
  return fragment && !fragment->empty() ? "#" + *fragment : std::string();
}

std::optional<Url> parse(std::string_view input) { return Parser(preprocess(input)).run(); }

}  // namespace quorvane::url
