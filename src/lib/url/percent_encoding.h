#pragma once
// Percent-encode sets of the URL Standard and the UTF-8 clean-up the parser relies on.
#include <string>
#include <string_view>

#include "core/text.h"

namespace quorvane::url {

// Each set contains the one before it, except Fragment and SpecialQuery, which branch off.
enum class EncodeSet {
  C0Control,       // C0 controls and every byte above 0x7E
  Fragment,        // C0Control + space " < > `
  Query,           // C0Control + space " # < >
  SpecialQuery,    // Query + '
  Path,            // Query + ? ` { }
  Userinfo,        // Path + / : ; = @ [ \ ] ^ |
  Component,       // Userinfo + $ % & + ,
  FormUrlencoded,  // Component + ! ' ( ) ~
};

// The value of one hexadecimal digit in either case, or -1.
[[nodiscard]] int hex_value(char c);

[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set);
// Appends `byte`, as "%XX" (upper-case hex) when it is in `set`.
void append_percent_encoded(std::string& out, char byte, EncodeSet set);

}  // namespace quorvane::url
