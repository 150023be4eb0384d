import { expect, it } from "vitest";
import { page } from "../test/fixtures";
import { mergeAnswer } from "./freshList";

const a = page({ id: "a" });
const b = page({ id: "b" });

it("keeps the answer itself when nothing changed", () => {
  const previous = { canManage: true, pages: [a, b] };
  expect(mergeAnswer(previous, { canManage: true, pages: [{ ...a }, { ...b }] })).toBe(previous);
});

it("reuses unchanged pages and takes changed ones", () => {
  const previous = { canManage: true, pages: [a, b] };
  const busy = { ...b, busy: true };
  const merged = mergeAnswer(previous, { canManage: true, pages: [{ ...a }, busy] });
  expect(merged).not.toBe(previous);
  expect(merged.pages[0]).toBe(a);
  expect(merged.pages[1]).toBe(busy);
});

it.each([
  ["reordered", [b, a], [b, a]],
  ["with one removed", [a], [a]],
  ["with one added", [a, b, page({ id: "c" })], [a, b, "c"]],
])("takes a list %s in the answer's order, reusing the unchanged records", (_, answered, expected) => {
  const previous = { canManage: true, pages: [a, b] };
  const merged = mergeAnswer(previous, { canManage: true, pages: answered.map((p) => ({ ...p })) });
  expect(merged).not.toBe(previous);
  merged.pages.forEach((shown, index) => {
    const want = expected[index]!;
    if (typeof want === "string") expect(shown.id).toBe(want);
    else expect(shown).toBe(want);
  });
  expect(merged.pages).toHaveLength(expected.length);
});

it("sees a change of canManage", () => {
  const previous = { canManage: true, pages: [a] };
  expect(mergeAnswer(previous, { canManage: false, pages: [{ ...a }] }).canManage).toBe(false);
});
