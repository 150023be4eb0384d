/*
 * Turns the raw bytes of one request into a verdict on the sign-in callback, with no state kept
 * between calls. examine_request checks the head and the encoding, takes the first line apart and
 * compares the path, then hands the still encoded query to decide_callback. That collects the
 * parameters through read_callback_query and tests them in a fixed order, which settles the error
 * reported when several things are wrong. Splitting comes before decoding, so an encoded "&" or
 * "=" stays inside its value.
 */
#include "quorvane/oauth/callback_request.h"

#include <string>
#include <vector>

#include "utf8.h"

namespace quorvane::oauth {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded decoding of one name or value: "+" is a space, "%XX" a byte,
// and the bytes are read as UTF-8 with replacement.
std::string form_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // Both digits must exist and be hexadecimal, otherwise the "%" is kept as it stands. "%2F"
      // gives 2 * 16 + 15 = 47, which is "/", while "%2" stays two characters.
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  if (detail::is_valid_utf8(bytes)) return bytes;
  return detail::encode_utf8(detail::decode_utf8(bytes));
}

std::vector<std::u32string> split_on_whitespace(std::u32string_view text) {
  std::vector<std::u32string> pieces;
  std::u32string piece;
  for (const char32_t c : text) {
    if (detail::is_whitespace(c)) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is emptied before the next piece.
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

struct CallbackParameters {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
  bool repeated = false;
};

CallbackParameters read_callback_query(std::string_view query) {
  CallbackParameters parameters;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      // The name is decoded before it is compared, so "code=a&c%6Fde=b" counts as a repeated code.
      const std::string name = form_decode(piece.substr(0, eq));
      std::optional<std::string>* slot = nullptr;
      if (name == "code") slot = &parameters.code;
      if (name == "state") slot = &parameters.state;
      if (name == "error") slot = &parameters.error;
      if (slot != nullptr) {
        // The first value stays and a second one only raises the flag, even if both are equal. A
        // name without "=" counts as present with an empty value.
        if (slot->has_value()) {
          parameters.repeated = true;
        } else {
          *slot = eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1));
        }
      }
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return parameters;
}

}  // namespace

bool has_complete_head(std::string_view received) {
  return received.find(kHeadEnd) != std::string_view::npos;
}

bool is_valid_code(std::string_view code) {
  for (const char32_t c : detail::decode_utf8(code)) {
    if (detail::is_whitespace(c) || detail::is_control(c)) return false;
  }
  return true;
}

bool state_matches(std::string_view received, std::string_view expected) {
  // The loop indexes both texts by one length, so the sizes must agree first.
  if (received.size() != expected.size()) return false;
  // Every byte is looked at, so the time taken does not tell an attacker how much was right.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < received.size(); ++i) {
    // XOR leaves a bit set where two bytes differ, and OR keeps it to the end.
    difference = difference | (static_cast<unsigned char>(received[i]) ^
                               static_cast<unsigned char>(expected[i]));
  }
  return difference == 0;
}

CallbackOutcome decide_callback(std::string_view query, std::string_view expected_state) {
  const CallbackParameters p = read_callback_query(query);
  if (p.repeated) return std::unexpected(CallbackError::InvalidCallback);
  // An error is decided before code and state are looked at, so "error=access_denied" alone gives
  // Cancelled.
  if (p.error) {
    return std::unexpected(*p.error == "access_denied" ? CallbackError::Cancelled
                                                       : CallbackError::InvalidCallback);
  }
  if (!p.code || !p.state) return std::unexpected(CallbackError::InvalidCallback);
  // The size is that of the decoded code. The empty test is needed because is_valid_code accepts
  // empty text.
  if (p.code->empty() || p.code->size() > kMaxCodeBytes || !is_valid_code(*p.code)) {
    return std::unexpected(CallbackError::InvalidCallback);
  }
  if (!state_matches(*p.state, expected_state)) {
    return std::unexpected(CallbackError::StateMismatch);
  }
  return *p.code;
}

RequestExamination examine_request(std::string_view received, std::string_view expected_state) {
  // The UTF-8 check covers everything received, so one bad byte in a header also gives Incomplete.
  if (!has_complete_head(received) || !detail::is_valid_utf8(received)) return {};

  std::string_view line = received.substr(0, received.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::vector<std::u32string> pieces = split_on_whitespace(detail::decode_utf8(line));
  if (pieces.size() < 2 || pieces[0] != U"GET") return {RequestKind::Other, std::nullopt};

  const std::string target = detail::encode_utf8(pieces[1]);
  const std::size_t question = target.find('?');
  const std::string_view path = std::string_view(target).substr(0, question);
  // The path is compared without decoding: "/callback/" and "/%63allback" are both Other.
  if (path != "/callback") return {RequestKind::Other, std::nullopt};
  // Without a "?" the query is empty, so a bare "/callback" ends as InvalidCallback for want of a
  // code.
  const std::string_view query = question == std::string::npos
                                     ? std::string_view()
                                     : std::string_view(target).substr(question + 1);
  return {RequestKind::Callback, decide_callback(query, expected_state)};
}

}  // namespace quorvane::oauth
