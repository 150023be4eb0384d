import { expect, it } from "vitest";
import { page } from "../test/fixtures";
import { mergeAnswer, sameIdSequence } from "./freshList";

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
  ["reordered", [b, a]],
  ["one removed", [a]],
])("sees a list %s as changed", (_, pages) => {
  const previous = { canManage: true, pages: [a, b] };
  const merged = mergeAnswer(previous, { canManage: true, pages: pages.map((p) => ({ ...p })) });
  expect(merged).not.toBe(previous);
  expect(sameIdSequence(previous.pages, merged.pages)).toBe(false);
});

it("sees a change of canManage", () => {
  const previous = { canManage: true, pages: [a] };
  expect(mergeAnswer(previous, { canManage: false, pages: [{ ...a }] }).canManage).toBe(false);
});
