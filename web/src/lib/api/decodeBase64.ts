// Every answer body crosses the bridge as Base64, and the lists the screens poll run to megabytes:
// going through `atob` builds a binary string of the whole body and then copies it byte by byte,
// which in WebKit costs tens of milliseconds for 2 MB on the page's only thread. The engine's own
// decoder (where it has one) does it in about one; elsewhere a table over the text does it in one
// pass without the intermediate string.

type FromBase64 = (text: string) => Uint8Array;
const builtIn = (Uint8Array as unknown as { fromBase64?: FromBase64 }).fromBase64;

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const NOT_BASE64 = 255;
const SEXTETS = new Uint8Array(128).fill(NOT_BASE64);
for (let i = 0; i < ALPHABET.length; i += 1) SEXTETS[ALPHABET.charCodeAt(i)] = i;

function sextet(text: string, index: number): number {
  const code = text.charCodeAt(index);
  return code < 128 ? SEXTETS[code]! : NOT_BASE64;
}

/** Canonical padded Base64 (what the shell writes), or null for any other text. */
function decodeCanonical(text: string): Uint8Array | null {
  const length = text.length;
  if (length % 4 !== 0) return null;
  const padding = length === 0 ? 0 : text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  const bytes = new Uint8Array((length / 4) * 3 - padding);
  const whole = padding === 0 ? length : length - 4;
  let out = 0;
  for (let i = 0; i < whole; i += 4) {
    const a = sextet(text, i);
    const b = sextet(text, i + 1);
    const c = sextet(text, i + 2);
    const d = sextet(text, i + 3);
    if ((a | b | c | d) > 63) return null;
    const n = (a << 18) | (b << 12) | (c << 6) | d;
    bytes[out] = n >> 16;
    bytes[out + 1] = (n >> 8) & 0xff;
    bytes[out + 2] = n & 0xff;
    out += 3;
  }
  if (padding > 0) {
    const a = sextet(text, whole);
    const b = sextet(text, whole + 1);
    const c = padding === 1 ? sextet(text, whole + 2) : 0;
    if ((a | b | c) > 63) return null;
    const n = (a << 18) | (b << 12) | (c << 6);
    bytes[out] = n >> 16;
    if (padding === 1) bytes[out + 1] = (n >> 8) & 0xff;
  }
  return bytes;
}

// Accepts what `atob` accepts (blanks, missing padding) for the rare text that is not canonical.
function decodeLoose(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Decodes standard Base64 (RFC 4648) into bytes; throws on text that is not Base64. */
export function decodeBase64(text: string): Uint8Array {
  if (builtIn) return builtIn.call(Uint8Array, text);
  return decodeCanonical(text) ?? decodeLoose(text);
}
