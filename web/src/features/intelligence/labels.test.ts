import { describe, expect, it } from "vitest";
import type { IntelligenceEvent } from "../changes/api/records";
import {
  categoryClass,
  categoryLabel,
  confidenceLabel,
  feedOrder,
  importanceClass,
  importanceLabel,
  importanceOrder,
  importanceRank,
  interpretationText,
  kindTexts,
} from "./labels";

describe("importance", () => {
  it.each([
    ["critical", 0, "Critical", "importance importance-critical"],
    ["important", 1, "Important", "importance importance-important"],
    ["interesting", 2, "Interesting", "importance importance-interesting"],
    ["minor", 3, "minor", "importance importance-minor"],
    ["Critical", 3, "Critical", "importance importance-other"],
    ["critical x", 3, "critical x", "importance importance-other"],
    ["toString", 3, "toString", "importance importance-other"],
    ["constructor", 3, "constructor", "importance importance-constructor"],
    ["", 3, "", "importance importance-other"],
  ])("%j ranks %i, reads %j, classes %j", (word, rank, label, className) => {
    expect(importanceRank(word)).toBe(rank);
    expect(importanceLabel(word)).toBe(label);
    expect(importanceClass(word)).toBe(className);
  });
});

describe("category and confidence", () => {
  it.each([
    ["customer_proof", "Customer proof", "category category-customer_proof"],
    ["cta", "CTA", "category category-cta"],
    ["seo", "SEO", "category category-seo"],
    ["legal", "legal", "category category-legal"],
    ["hasOwnProperty", "hasOwnProperty", "category category-other"],
    ["a\"b", "a\"b", "category category-other"],
  ])("category %j reads %j", (word, label, className) => {
    expect(categoryLabel(word)).toBe(label);
    expect(categoryClass(word)).toBe(className);
  });

  it.each([
    ["high", "High confidence"],
    ["low", "Low confidence"],
    ["medium", "Medium confidence"],
    ["certain", "certain confidence"],
  ])("confidence %j reads %j", (word, label) => {
    expect(confidenceLabel(word)).toBe(label);
  });
});

it.each([
  ["queued", "Queued for analysis."],
  ["pending", "Queued for analysis."],
  ["analyzing", "Analyzing."],
  ["current", "Analysis complete."],
  ["not_needed", "Analysis not required."],
  ["unavailable", "Analysis unavailable."],
  ["none", "Analysis unavailable."],
  ["provider_unavailable", "Provider temporarily unavailable."],
  ["failed", "Analysis could not be completed."],
  ["allowance", null],
] as const)("interpretation %s has the line %j", (state, line) => {
  expect(interpretationText(state)).toBe(line);
});

it("kind texts follow `deterministic`", () => {
  expect(kindTexts(true).tag).toBe("Observed change");
  expect(kindTexts(false).analysisLead).toBe("Potential business significance. ");
});

const event = (id: string, createdAt: string, importance: string) => ({ id, createdAt, importance }) as IntelligenceEvent;

describe("orders", () => {
  it("feed: later first, equal times by importance", () => {
    const events = [
      event("a", "2026-01-02T10:00:00.000Z", "interesting"),
      event("b", "2026-01-02T10:00:00.000Z", "critical"),
      event("c", "2026-01-03T09:00:00.000Z", "other"),
      event("d", "2026-01-01T09:00:00.000Z", "critical"),
    ];
    expect(feedOrder(events).map((e) => e.id)).toEqual(["c", "b", "a", "d"]);
  });

  it("analysis: by importance whatever the dates, equal ranks in the service's order", () => {
    const events = [
      event("a", "2026-01-03T00:00:00.000Z", "important"),
      event("b", "2026-01-01T00:00:00.000Z", "critical"),
      event("c", "2026-01-02T00:00:00.000Z", "legal"),
      event("d", "2026-01-04T00:00:00.000Z", "important"),
    ];
    expect(importanceOrder(events).map((e) => e.id)).toEqual(["b", "a", "d", "c"]);
  });
});
