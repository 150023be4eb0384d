import { describe, expect, it } from "vitest";
import { decodeBase64 } from "./decodeBase64";

const reference = (text: string) => new Uint8Array(Buffer.from(text, "base64"));

describe("decodeBase64", () => {
  // Every length around a chunk edge, both paddings, and every byte value.
  const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);
  it.each(Array.from({ length: 8 }, (_, n) => n).concat([255, 256, 257]))("gives back %i bytes exactly", (length) => {
    const bytes = everyByte.subarray(0, length);
    expect(decodeBase64(Buffer.from(bytes).toString("base64"))).toEqual(new Uint8Array(bytes));
  });

  it.each([
    ["missing padding", "aGk", "hi"],
    ["blanks inside", "aGVs bG8=", "hello"],
    ["a line break", "aGVs\nbG8=", "hello"],
  ])("accepts text with %s as atob does", (_, text, expected) => {
    expect(new TextDecoder().decode(decodeBase64(text))).toBe(expected);
    expect(decodeBase64(text)).toEqual(reference(text));
  });

  it.each([
    ["a character outside the alphabet", "aGV*bG8="],
    ["padding in the middle", "aG=sbG8="],
    ["a single character left over", "aGVsb"],
    ["a non-ASCII character", "aGVsbÄ8="],
    ["the URL-safe alphabet", "-_-_"],
  ])("refuses %s", (_, text) => {
    expect(() => decodeBase64(text)).toThrow();
  });
});
