// Every answer body crosses the bridge as Base64, and the lists the screens poll run to megabytes:
// going through `atob` builds a binary string of the whole body and then copies it byte by byte,
// which in WebKit costs tens of milliseconds for 2 MB on the page's only thread. The engine's own
// decoder does it in about one; `atob` stays for engines without it (the test runner's).

type FromBase64 = (text: string) => Uint8Array;
const builtIn = (Uint8Array as unknown as { fromBase64?: FromBase64 }).fromBase64;

function decodeThroughAtob(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Decodes standard Base64 (RFC 4648) into bytes; throws on text that is not Base64. */
export function decodeBase64(text: string): Uint8Array {
  return builtIn ? builtIn.call(Uint8Array, text) : decodeThroughAtob(text);
}
