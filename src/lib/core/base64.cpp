#include "core/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvane::base64 {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every 12-bit group as its two characters: one lookup per 12 bits instead of one append per
// character. 8 KiB per alphabet.
using PairTable = std::array<std::array<char, 2>, 4096>;

constexpr PairTable make_pair_table(std::string_view alphabet) {
  PairTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {alphabet[i >> 6], alphabet[i & 63]};
  }
  return table;
}
constexpr PairTable kStandardPairs = make_pair_table(kStandard);
constexpr PairTable kUrlSafePairs = make_pair_table(kUrlSafe);

std::size_t encoded_size(std::size_t n, bool pad) {
  return pad ? (n + 2) / 3 * 4 : n / 3 * 4 + (n % 3 == 0 ? 0 : n % 3 + 1);
}

#if defined(__x86_64__)
// Twelve bytes into sixteen characters per step with SSSE3 byte shuffles (the widely used
// reshuffle-and-offset method): about four times the table loop on a large body. Reads sixteen
// bytes per step, so it stops while at least sixteen remain; gives how many bytes it took.
__attribute__((target("ssse3"))) std::size_t encode_blocks_ssse3(const unsigned char* in,
                                                                 std::size_t n, char* out,
                                                                 bool url_safe) {
  const __m128i gather = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  // Per class of 6-bit value, what to add to it: 0..25, 26..51, 52..61, 62, 63.
  const __m128i offsets =
      _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                    '0' - 52, '0' - 52, '0' - 52, static_cast<char>((url_safe ? '-' : '+') - 62),
                    static_cast<char>((url_safe ? '_' : '/') - 63), 'A', 0, 0);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 12) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    v = _mm_shuffle_epi8(v, gather);
    const __m128i high =
        _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i low =
        _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i sixes = _mm_or_si128(high, low);
    __m128i cls = _mm_subs_epu8(sixes, _mm_set1_epi8(51));
    cls = _mm_or_si128(cls,
                       _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), sixes), _mm_set1_epi8(13)));
    const __m128i chars = _mm_add_epi8(_mm_shuffle_epi8(offsets, cls), sixes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 3 * 4), chars);
  }
  return i;
}

bool have_ssse3() {
  static const bool have = [] {
    __builtin_cpu_init();  // also when called before the static constructors have run
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return have;
}
#endif

// The URL-safe form goes without padding.
std::string encode_with(std::string_view bytes, bool url_safe) {
  const std::string_view alphabet = url_safe ? kUrlSafe : kStandard;
  const PairTable& pairs = url_safe ? kUrlSafePairs : kStandardPairs;
  const bool pad = !url_safe;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  // Written in place: no zero fill first and no capacity check per character.
  out.resize_and_overwrite(encoded_size(n, pad), [&](char* dst, std::size_t) {
    char* o = dst;
    std::size_t i = 0;
#if defined(__x86_64__)
    if (have_ssse3()) {
      i = encode_blocks_ssse3(in, n, dst, url_safe);
      o += i / 3 * 4;
    }
#endif
    // Six bytes at a time from one eight-byte load while at least eight remain.
    for (; i + 8 <= n; i += 6) {
      std::uint64_t word;
      std::memcpy(&word, in + i, 8);
      if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
      std::memcpy(o, pairs[word >> 52].data(), 2);
      std::memcpy(o + 2, pairs[word >> 40 & 0xFFF].data(), 2);
      std::memcpy(o + 4, pairs[word >> 28 & 0xFFF].data(), 2);
      std::memcpy(o + 6, pairs[word >> 16 & 0xFFF].data(), 2);
      o += 8;
    }
    for (; i + 3 <= n; i += 3) {
      const std::uint32_t v =
          std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
      std::memcpy(o, pairs[v >> 12].data(), 2);
      std::memcpy(o + 2, pairs[v & 0xFFF].data(), 2);
      o += 4;
    }
    const std::size_t rest = n - i;
    if (rest == 1) {
      const std::uint32_t v = std::uint32_t{in[i]} << 16;
      *o++ = alphabet[v >> 18 & 63];
      *o++ = alphabet[v >> 12 & 63];
      if (pad) {
        *o++ = '=';
        *o++ = '=';
      }
    } else if (rest == 2) {
      const std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8;
      *o++ = alphabet[v >> 18 & 63];
      *o++ = alphabet[v >> 12 & 63];
      *o++ = alphabet[v >> 6 & 63];
      if (pad) *o++ = '=';
    }
    // What was written, not the size given: g++ 12 passes the capacity there.
    return static_cast<std::size_t>(o - dst);
  });
  return out;
}

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kStandard.size(); ++i) {
    table[static_cast<unsigned char>(kStandard[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr auto kDecode = make_decode_table();

}  // namespace

std::string encode(std::string_view bytes) { return encode_with(bytes, false); }

std::string encode_url_unpadded(std::string_view bytes) { return encode_with(bytes, true); }

std::optional<std::string> decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t data_chars = text.size() - padding;
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_chars; ++i) {
    const std::int8_t value = kDecode[static_cast<unsigned char>(text[i])];
    if (value < 0) return std::nullopt;  // also any "=" before the final padding
    accumulator = accumulator << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(accumulator >> bits & 0xFF);
    }
  }
  // Bits left over from the last character must be zero, or two texts would decode alike.
  if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace quorvane::base64
