import { beforeEach, describe, expect, it } from "vitest";
import type { Company } from "../api/records";
import type { DiscoveredPage } from "../api/websites";
import { companyActionOffered, companyNameToSend, withCompanyFirst } from "./companyRules";
import {
  classificationLabel,
  discoveredPageLastChange,
  discoveredPageStatus,
  pageSlice,
  selectedAmong,
  splitPages,
  stateCountsText,
  toggleSelected,
  withWebsite,
} from "./discovery";
import { readExpanded, writeExpanded } from "./websiteSections";

const company = (id: string, archivedAt: string | null = null): Company => ({
  id,
  name: id,
  archivedAt,
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-01T00:00:00Z",
});

const ref = (observationId: string) => ({ observationId, capturedAt: "2026-01-01T00:00:00Z", retainedAt: `${observationId}-retained` });
const page = (url: string, fields: Partial<DiscoveredPage> = {}): DiscoveredPage => ({ url, classification: "other", monitored: false, ...fields });

describe("company names", () => {
  it.each([
    ["  Northwind  ", "Northwind"],
    ["Acme", "Acme"],
    ["   ", null],
    ["", null],
    ["\tTab\n", "Tab"],
  ])("%j is sent as %j", (typed, sent) => {
    expect(companyNameToSend(typed)).toBe(sent);
  });
});

describe("a created company in the list on display", () => {
  it.each([
    ["goes first", [company("a"), company("b")], ["n", "a", "b"]],
    ["replaces an entry with its id", [company("a"), company("n"), company("b")], ["n", "a", "b"]],
    ["becomes the list when none was on display", null, ["n"]],
  ])("%s", (_case, list, ids) => {
    expect(withCompanyFirst(list, company("n")).map((entry) => entry.id)).toEqual(ids);
  });
});

describe("archive or restore offered", () => {
  it.each([
    [company("a"), true, "archive"],
    [company("a", "2026-02-01T00:00:00Z"), true, "restore"],
    [company("a"), false, null],
    [company("a", "2026-02-01T00:00:00Z"), false, null],
    [null, true, null],
  ])("%o with canManage %s offers %s", (value, canManage, offered) => {
    expect(companyActionOffered(value, canManage)).toBe(offered);
  });
});

describe("discovered pages", () => {
  it("splits monitored and available pages, each in the discovery's order", () => {
    const pages = [page("1", { monitored: true }), page("2"), page("3", { monitored: true }), page("4")];
    const split = splitPages({ host: "h", requestedUrl: "", finalUrl: "", capturedAt: "", pages });
    expect(split.monitored.map((p) => p.url)).toEqual(["1", "3"]);
    expect(split.available.map((p) => p.url)).toEqual(["2", "4"]);
    expect(splitPages(null)).toEqual({ monitored: [], available: [] });
  });

  it.each([
    ["archived", page("u", { monitored: true, state: "archived", lastResult: "error" }), true, "Archived", "quiet"],
    ["paused", page("u", { monitored: true, state: "paused" }), true, "Paused", "quiet"],
    ["checking", page("u", { monitored: true, state: "active", lastResult: "error" }), true, "Checking", "attention"],
    ["failed", page("u", { monitored: true, state: "active", lastResult: "error", baseline: ref("b") }), false, "Check failed", "alert"],
    ["with a baseline", page("u", { monitored: true, baseline: ref("b") }), false, "Active", "active"],
    ["without a baseline", page("u", { monitored: true, state: "active" }), false, "Needs first check", "attention"],
  ])("status of a page %s", (_case, value, checking, label, tone) => {
    expect(discoveredPageStatus(value, checking)).toEqual({ label, tone });
  });

  it.each([
    ["a newer record than the first", { baseline: ref("b"), latest: ref("l") }, "l-retained"],
    ["the first record alone", { baseline: ref("b"), latest: ref("b") }, null],
    ["no first record", { baseline: null, latest: ref("l") }, null],
    ["no newest record", { baseline: ref("b") }, null],
  ])("last change with %s", (_case, fields, expected) => {
    expect(discoveredPageLastChange(page("u", fields))).toBe(expected);
  });

  it("counts monitored pages by state, an absent state counting as active", () => {
    const pages = [page("1", { state: "active" }), page("2"), page("3", { state: "paused" }), page("4", { state: "archived" })];
    expect(stateCountsText(pages)).toBe("2 active · 1 paused · 1 archived");
  });

  it.each([
    ["pricing", "Pricing"],
    ["case_study", "Case Study"],
    ["other", "Other"],
    ["something-new", "Other"],
    ["constructor", "Other"],
  ])("class %s reads %s", (value, label) => {
    expect(classificationLabel(value)).toBe(label);
  });
});

describe("the selection", () => {
  const available = [page("a"), page("b"), page("c")];

  it.each([
    ["keeps the selection's order", ["c", "a"], ["c", "a"]],
    ["drops repeats", ["a", "a", "b"], ["a", "b"]],
    ["drops pages that are no longer available", ["a", "gone", "c"], ["a", "c"]],
    ["is empty for an empty selection", [], []],
  ])("to send %s", (_case, selected, sent) => {
    expect(selectedAmong(selected, available)).toEqual(sent);
  });

  it.each([
    [["a"], "b", ["a", "b"]],
    [["a", "b"], "a", ["b"]],
    [[], "c", ["c"]],
  ])("toggling %j with %s gives %j", (selected, url, next) => {
    expect(toggleSelected(selected, url)).toEqual(next);
  });

  it("select all over 45 pages with a page size of 20 sends all 45 in list order", () => {
    const many = Array.from({ length: 45 }, (_, i) => page(`p${i}`));
    const all = many.map((p) => p.url);
    expect(selectedAmong(all, many)).toEqual(all);
    expect(pageSlice(many, 3, 20)).toMatchObject({ pageCount: 3, current: 3 });
    expect(pageSlice(many, 3, 20).items.map((p) => p.url)).toEqual(all.slice(40));
  });

  it.each([
    [0, 1],
    [-2, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    [2, 2],
    [9, 3],
  ])("page number %s shows page %s of 3", (asked, current) => {
    expect(pageSlice(Array.from({ length: 45 }, (_, i) => i), asked, 20).current).toBe(current);
  });

  it("an empty list still has one page", () => {
    expect(pageSlice([], 4, 20)).toEqual({ pageCount: 1, current: 1, items: [] });
  });
});

describe("expanded websites in session storage", () => {
  beforeEach(() => sessionStorage.clear());

  it.each([
    ["nothing stored", null],
    ["text that is not JSON", "{oops"],
    ["an array", "[]"],
    ["a value that is not a boolean", JSON.stringify({ c1: { "a.example": "no" } })],
    ["a company that is not an object", JSON.stringify({ c1: true })],
  ])("%s leaves a website expanded", (_case, stored) => {
    if (stored !== null) sessionStorage.setItem("quorvane.website-sections", stored);
    expect(readExpanded("c1", "a.example")).toBe(true);
  });

  it("collapsing writes false for that company and host and keeps the other entries", () => {
    sessionStorage.setItem("quorvane.website-sections", JSON.stringify({ c1: { "b.example": false }, c2: { "a.example": true } }));
    writeExpanded("c1", "a.example", false);
    expect(JSON.parse(sessionStorage.getItem("quorvane.website-sections") ?? "")).toEqual({
      c1: { "b.example": false, "a.example": false },
      c2: { "a.example": true },
    });
    expect(readExpanded("c1", "a.example")).toBe(false);
    expect(readExpanded("c1", "b.example")).toBe(false);
    expect(readExpanded("c2", "a.example")).toBe(true);
  });
});

describe("an added website in the list", () => {
  const site = (host: string) => ({ host, associatedAt: "t" });
  it.each([
    ["a new host goes first", [site("a.example")], "b.example", ["b.example", "a.example"]],
    ["a listed host leaves the list as it is", [site("a.example"), site("b.example")], "b.example", ["a.example", "b.example"]],
    ["the first website of a company", [], "a.example", ["a.example"]],
  ])("%s", (_case, list, host, hosts) => {
    expect(withWebsite(list, site(host)).map((w) => w.host)).toEqual(hosts);
  });
});
