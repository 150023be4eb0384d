import { describe, expect, it } from "vitest";
import { exportPath } from "./exports";
import type { StructuredChangeFact } from "./api/records";
import { diffLines } from "./diff";
import { changeFacetLabels, changeSignals } from "./facets";
import { structuredFactText } from "./structuredFacts";

const sides = { before: { httpStatus: 200 }, after: { httpStatus: 404 } };

describe("facet texts and signals", () => {
  it.each([
    [["text"], null, ["Text changed"], "Text changed"],
    [["final_url", "text"], null, ["Text changed", "Final URL changed"], "Text changed · Final URL changed"],
    [["final_url", "http_status", "text"], null, ["Text changed", "HTTP 200 → 404", "Final URL changed"], "Text changed · HTTP 200 → 404 · Final URL changed"],
    [["http_status"], "DE", ["HTTP 200 → 404"], "From DE · HTTP 200 → 404"],
    [[], "FR", [], "From FR"],
    [[], null, [], ""],
  ])("%j from %s", (facets, country, labels, signals) => {
    const change = { facets: facets as string[], country, ...sides };
    expect(changeFacetLabels(change)).toEqual(labels);
    expect(changeSignals(change)).toBe(signals);
  });
});

describe("unified diff lines", () => {
  it.each([
    [
      "--- before\n+++ after\n@@ -1 +1 @@\n-old\n+new\n",
      [["--- before", "meta"], ["+++ after", "meta"], ["@@ -1 +1 @@", "meta"], ["-old", "remove"], ["+new", "add"]],
    ],
    [" same\n\n-gone", [[" same", "context"], ["", "context"], ["-gone", "remove"]]],
    ["---no space\n+++x\n@@", [["---no space", "remove"], ["+++x", "add"], ["@@", "meta"]]],
    ["", []],
    ["\n", [["", "context"]]],
  ])("%j", (text, expected) => {
    expect(diffLines(text).map((line) => [line.text, line.kind])).toEqual(expected);
  });
});

const fact = (over: Partial<StructuredChangeFact>): StructuredChangeFact => ({
  kind: "h1",
  change: "changed",
  before: null,
  after: null,
  beforeHref: null,
  afterHref: null,
  ...over,
});

describe("structured fact texts", () => {
  it.each([
    [fact({ kind: "navigation", change: "destination_changed", before: "Docs", afterHref: "/docs" }), "Navigation", "“Docs” “” → /docs"],
    [fact({ kind: "navigation", change: "destination_changed", before: "Docs", beforeHref: "/a", afterHref: "" }), "Navigation", "“Docs” /a → “”"],
    [fact({ kind: "primary_action", change: "added", after: "Buy", afterHref: "/buy" }), "Primary action", "Added “Buy” /buy"],
    [fact({ kind: "h2", change: "added", after: "News" }), "H2", "Added “News”"],
    [fact({ kind: "document_title", change: "removed", before: "Old", beforeHref: "" }), "Title", "Removed “Old”"],
    [fact({ kind: "primary_action", change: "label_changed", before: "Book a demo", after: "Start", beforeHref: "/demo", afterHref: "/signup" }), "Primary action", "“Book a demo” → “Start” /signup"],
    [fact({ change: "changed", before: "A", after: null, afterHref: "/ignored" }), "H1", "“A” → “”"],
  ])("%j", (input, label, detail) => {
    expect(structuredFactText(input)).toEqual({ label, detail });
  });
});

describe("export paths", () => {
  it.each([
    ["/v1/changes/export", "csv", "/v1/changes/export?format=csv&limit=100"],
    ["/v1/companies/c/changes/export", "json", "/v1/companies/c/changes/export?format=json&limit=100"],
    ["/v1/companies/c/domains/h/changes/export?page=https%3A%2F%2Fh%2F", "csv", "/v1/companies/c/domains/h/changes/export?page=https%3A%2F%2Fh%2F&format=csv&limit=100"],
  ] as const)("%s as %s", (path, format, expected) => {
    expect(exportPath(path, format)).toBe(expected);
  });
});
