import { expect, it } from "vitest";
import { sameBytes } from "./sameBytes";

const bytes = (...values: number[]) => Uint8Array.from(values);
// A view that starts one byte into its buffer, so the word-wise path cannot be taken.
const shifted = (...values: number[]) => new Uint8Array(Uint8Array.from([0, ...values]).buffer, 1);

it.each([
  ["equal, whole words and a tail", bytes(1, 2, 3, 4, 5, 6), bytes(1, 2, 3, 4, 5, 6), true],
  ["a difference in the words", bytes(1, 2, 9, 4, 5, 6), bytes(1, 2, 3, 4, 5, 6), false],
  ["a difference in the tail", bytes(1, 2, 3, 4, 5, 6), bytes(1, 2, 3, 4, 5, 7), false],
  ["different lengths", bytes(1, 2, 3, 4), bytes(1, 2, 3, 4, 0), false],
  ["both empty", bytes(), bytes(), true],
  ["equal, one view not word-aligned", shifted(1, 2, 3, 4, 5), bytes(1, 2, 3, 4, 5), true],
  ["a difference, one view not word-aligned", shifted(1, 2, 3, 4, 5), bytes(1, 2, 3, 4, 6), false],
])("%s", (_, a, b, same) => {
  expect(sameBytes(a, b)).toBe(same);
});
