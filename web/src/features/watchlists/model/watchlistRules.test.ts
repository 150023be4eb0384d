import { describe, expect, it } from "vitest";
import type { Company } from "../../companies";
import type { WatchlistEntry, WatchlistMember } from "../api/watchlists";
import { addableCompanies, memberCountText, watchlistNameToSend, withMember, withoutMember, withWatchlistFirst } from "./watchlistRules";

const ids = ["00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002", "00000000-0000-4000-8000-000000000003"] as const;
const company = (id: string, name: string): Company => ({ id, name, archivedAt: null, createdAt: "", updatedAt: "" });
const member = (companyId: string, name: string, addedAt = "t"): WatchlistMember => ({ companyId, name, addedAt });

describe("watchlist names", () => {
  it.each([
    ["  Pricing watch ", "Pricing watch"],
    ["   ", null],
    ["", null],
  ])("%j is sent as %j", (typed, sent) => {
    expect(watchlistNameToSend(typed)).toBe(sent);
  });
});

describe("member count text", () => {
  it.each([
    [0, "No companies"],
    [1, "1 company"],
    [2, "2 companies"],
    [12, "12 companies"],
  ])("%s reads %s", (count, text) => {
    expect(memberCountText(count)).toBe(text);
  });
});

describe("companies that can be added", () => {
  it("sorts by name regardless of case, then by id, and leaves members out", () => {
    const list = [company(ids[2], "beta"), company(ids[1], "alpha"), company(ids[0], "Alpha"), company("x", "Member")];
    expect(addableCompanies(list, [member("x", "Member")]).map((c) => `${c.name}:${c.id}`)).toEqual([
      `Alpha:${ids[0]}`,
      `alpha:${ids[1]}`,
      `beta:${ids[2]}`,
    ]);
  });

  it.each([
    ["no company at all", [], [], []],
    ["every company already a member", [company("a", "A")], [member("a", "A")], []],
  ])("with %s", (_case, companies, members, expected) => {
    expect(addableCompanies(companies, members)).toEqual(expected);
  });
});

describe("membership changes", () => {
  const members = [member("c", "Zeta"), member("a", "alpha"), member("b", "Beta")];

  it.each([
    ["a new member sorts the whole list by name", member("d", "Delta"), ["a", "b", "d", "c"]],
    ["a member already present is replaced, not listed twice", member("c", "Aardvark", "later"), ["c", "a", "b"]],
  ])("%s", (_case, added, order) => {
    const next = withMember(members, added);
    expect(next.map((m) => m.companyId)).toEqual(order);
    expect(next.filter((m) => m.companyId === added.companyId)).toEqual([added]);
  });

  it("a removal keeps the others' order as received", () => {
    expect(withoutMember(members, "a").map((m) => m.companyId)).toEqual(["c", "b"]);
    expect(withoutMember(members, "missing")).toEqual(members);
  });

  it("a created watchlist goes first with no members, in place of an entry with its id", () => {
    const entry = (id: string, memberCount: number): WatchlistEntry => ({ id, name: id, description: null, createdAt: "", updatedAt: "", memberCount });
    const created = { id: "n", name: "n", description: null, createdAt: "", updatedAt: "" };
    expect(withWatchlistFirst([entry("a", 2), entry("n", 5)], created).map((w) => [w.id, w.memberCount])).toEqual([
      ["n", 0],
      ["a", 2],
    ]);
    expect(withWatchlistFirst(null, created)).toEqual([{ ...created, memberCount: 0 }]);
  });
});
