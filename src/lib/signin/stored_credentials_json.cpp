/*
 * Turns a StoredCredentials record into compact JSON text and back. The writer assembles the text
 * by hand and escapes both tokens; the reader goes through strict_json and gives a complete record
 * or nullopt, never a partly filled one. The reader picks its fields by their position in its
 * member list, so the list and the indexes must change together.
 */
#include "signin/stored_credentials_json.h"

#include <charconv>

#include "core/strict_json.h"

namespace quorvane::signin {
namespace {

// RFC 8259's required escapes and nothing more; every other byte goes out as it is.
void append_json_string(std::string& out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for c < 0x20,
    // so UTF-8 text would be escaped as control characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Control bytes without a short form take four hex digits: 0x1F gives 1 and then f, hence
        // 001f.
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0x0F]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::string write_stored_credentials_json(const StoredCredentials& credentials) {
  std::string out;
  // The fixed text with the four token quotes takes 57 bytes, which leaves 15 for the digits.
  // Escapes or a longer number only make the string grow.
  out.reserve(credentials.access_token.size() + credentials.refresh_token.size() + 72);
  out += "{\"access_token\":";
  append_json_string(out, credentials.access_token);
  out += ",\"refresh_token\":";
  append_json_string(out, credentials.refresh_token);
  out += ",\"expires_at_unix\":";
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error code
  // needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, credentials.expires_at_unix).ptr;
  out.append(digits, end);
  out.push_back('}');
  return out;
}

std::optional<StoredCredentials> read_stored_credentials_json(std::string_view text) {
  constexpr std::string_view members[] = {"access_token", "refresh_token", "expires_at_unix"};
  const auto document = strict_json::parse(text, members);
  if (!document) return std::nullopt;
  const auto fields = strict_json::read_record(*document, members);
  if (!fields) return std::nullopt;
  const Json* access_token = (*fields)[0];
  const Json* refresh_token = (*fields)[1];
  const Json* expires_at = (*fields)[2];
  if (access_token == nullptr || !access_token->is_string() || refresh_token == nullptr ||
      !refresh_token->is_string() || expires_at == nullptr) {
    return std::nullopt;
  }
  const auto expiry = strict_json::as_plain_unsigned(*expires_at);
  if (!expiry) return std::nullopt;
  return StoredCredentials{access_token->get<std::string>(), refresh_token->get<std::string>(),
                           *expiry};
}

}  // namespace quorvane::signin
