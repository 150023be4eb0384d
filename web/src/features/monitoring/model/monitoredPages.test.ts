import { describe, expect, it } from "vitest";
import type { MonitoredPage } from "../api/records";
import { page } from "../test/fixtures";
import {
  bulkButtonRules,
  countByState,
  effectiveState,
  matchesSearch,
  monitoredPageNote,
  monitoredPageStatus,
  pageTitle,
  rowCheckButton,
} from "./monitoredPages";


describe("effectiveState", () => {
  it.each([
    [{ state: "archived", active: true }, "archived"],
    [{ state: "paused", active: true }, "paused"],
    [{ state: undefined, active: false }, "paused"],
    [{ state: undefined, active: true }, "active"],
    [{ state: "retired", active: false }, "paused"],
    [{ state: "retired", active: true }, "active"],
    // A discovered page of a website has a state and no `active`: an absent flag is not false.
    [{ state: "available" }, "active"],
    [{ state: undefined }, "active"],
    [{ state: "paused" }, "paused"],
  ])("%o is %s", (fields, state) => {
    expect(effectiveState(fields)).toBe(state);
  });
});

describe("monitoredPageStatus", () => {
  it.each([
    [{ state: "archived", busy: true }, "Archived", "quiet"],
    [{ state: undefined, active: false }, "Paused", "quiet"],
    [{ busy: true, status: "failed" }, "Checking", "attention"],
    [{ status: "queued" }, "Checking", "attention"],
    [{ status: "processing" }, "Checking", "attention"],
    [{ status: "failed" }, "Check failed", "alert"],
    [{ status: "skipped" }, "Check skipped", "attention"],
    [{ status: "something-new" }, "Active", "active"],
    [{ hasBaseline: false }, "Needs first check", "attention"],
  ])("%o reads %s (%s)", (fields, label, tone) => {
    expect(monitoredPageStatus(page(fields as Partial<MonitoredPage>))).toEqual({ label, tone });
  });
});

it.each([
  [{ companyArchived: true, status: "failed", message: "Timed out." }, "Company archived · Timed out."],
  [{ status: "skipped", message: "Robots refused." }, "Robots refused."],
  [{ status: "completed", message: "Ignored." }, null],
  [{ status: "failed", message: null }, null],
])("the note of %o", (fields, note) => {
  expect(monitoredPageNote(page(fields))).toBe(note);
});

describe("pageTitle", () => {
  it.each([
    ["https://a.example/", null, "Homepage"],
    ["https://a.example", null, "Homepage"],
    ["https://a.example/product-tour_2024/", null, "Product tour 2024"],
    ["https://a.example/anything", "pricing", "Pricing"],
    ["https://a.example/about-us", "other", "About us"],
    ["https://a.example/x/caf%C3%A9--menu", "unknown-class", "Café menu"],
    ["https://a.example/%E0%A4%A", null, "https://a.example/%E0%A4%A"],
    ["https://a.example/---/", null, "Homepage"],
    ["not a url", null, "not a url"],
  ])("%s (%s) gives %s", (url, classification, title) => {
    expect(pageTitle(url, classification)).toBe(title);
  });
});

describe("matchesSearch", () => {
  it.each([
    ["", true],
    ["   ", true],
    ["NORTHWIND", true],
    ["  pricing ", true],
    ["wind\nhttps", true],
    ["lumen", false],
  ])("%j", (query, expected) => {
    expect(matchesSearch(query, ["Northwind", "https://northwind.example/pricing", "Pricing"])).toBe(expected);
  });
});

it("counts pages by their effective state", () => {
  const pages = [
    page(),
    page({ state: undefined, active: false }),
    page({ state: "archived", active: false }),
    page({ state: "paused" }),
    page({ state: "odd", active: true }),
  ];
  expect(countByState(pages)).toEqual({ active: 2, paused: 2, archived: 1 });
});

describe("bulk buttons", () => {
  const three = [page(), page({ hasBaseline: false }), page()];
  it.each([
    ["three ready pages, one new, for a manager", three, true, false, { newPages: 1, checkNewDisabled: false, checkAllDisabled: false }],
    ["the same without canManage", three, false, false, { newPages: 1, checkNewDisabled: true, checkAllDisabled: true }],
    ["while saving", three, true, true, { newPages: 1, checkNewDisabled: true, checkAllDisabled: true }],
    [
      "pages that are busy, not eligible or not running are not ready",
      [
        page({ hasBaseline: false, busy: true }),
        page({ hasBaseline: false, eligible: null }),
        page({ hasBaseline: false, active: false }),
      ],
      true,
      false,
      { newPages: 0, checkNewDisabled: true, checkAllDisabled: true },
    ],
    ["only pages with a baseline", [page()], true, false, { newPages: 0, checkNewDisabled: true, checkAllDisabled: false }],
  ])("%s", (_, pages, canManage, saving, expected) => {
    expect(bulkButtonRules(pages, canManage, saving)).toEqual(expected);
  });
});

describe("the row's check button", () => {
  it.each([
    ["a paused page has none", page({ state: undefined, active: false }), true, false, null],
    ["ready", page(), true, false, { label: "Check now", disabled: false, action: "check" }],
    ["without baseline", page({ hasBaseline: false }), true, false, { label: "Check now", disabled: false, action: "baseline" }],
    ["busy", page({ busy: true }), true, false, { label: "Checking…", disabled: true, action: "check" }],
    ["failed", page({ status: "failed" }), true, false, { label: "Retry", disabled: false, action: "check" }],
    ["not eligible", page({ eligible: null }), true, false, { label: "Check now", disabled: true, action: "check" }],
    ["without canManage", page(), false, false, { label: "Check now", disabled: true, action: "check" }],
    ["while saving", page(), true, true, { label: "Check now", disabled: true, action: "check" }],
  ])("%s", (_, p, canManage, saving, expected) => {
    expect(rowCheckButton(p, canManage, saving)).toEqual(expected);
  });
});
