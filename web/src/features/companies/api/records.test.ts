import { describe, expect, it } from "vitest";
import { changeListAnswerSchema } from "../../changes";
import { oneCompanyAnswerSchema } from "./records";
import { discoverySchema } from "./websites";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const company = { id: ID, name: "Acme", createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-02T00:00:00Z" };

describe("Company answers", () => {
  it.each([
    ["an absent archivedAt and canManage", { company }, { archivedAt: null, canManage: false }],
    ["an archived company", { company: { ...company, archivedAt: "2026-02-01T00:00:00Z" }, canManage: true }, { archivedAt: "2026-02-01T00:00:00Z", canManage: true }],
  ])("reads %s", (_name, body, expected) => {
    const parsed = oneCompanyAnswerSchema.parse(body);
    expect({ archivedAt: parsed.company.archivedAt, canManage: parsed.canManage }).toEqual(expected);
  });

  it.each([
    ["an id that is not a UUID", { company: { ...company, id: "c1" } }],
    ["a missing name", { company: { ...company, name: undefined } }],
  ])("refuses %s", (_name, body) => {
    expect(oneCompanyAnswerSchema.safeParse(body).success).toBe(false);
  });
});

describe("Discovery", () => {
  it("accepts pages whose optional members are null or absent", () => {
    const discovery = {
      host: "example.com",
      requestedUrl: "https://example.com/",
      finalUrl: "https://example.com/",
      capturedAt: "2026-01-01T00:00:00Z",
      pages: [
        { url: "https://example.com/", classification: "homepage", monitored: false },
        { url: "https://example.com/p", classification: "whatever", monitored: true, monitorId: null, baseline: null, lastResult: null },
      ],
    };
    expect(discoverySchema.parse(discovery).pages).toHaveLength(2);
    expect(discoverySchema.safeParse({ ...discovery, pages: [{ ...discovery.pages[0], lastResult: "unknown" }] }).success).toBe(false);
  });
});

describe("ChangeSummary", () => {
  const side = { capturedAt: "2026-01-01T00:00:00Z", httpStatus: 200, finalUrl: "https://example.com/" };
  const change = {
    id: ID,
    createdAt: "2026-01-01T00:00:00Z",
    canonicalTargetId: ID,
    canonicalUrl: "https://example.com/",
    companies: [{ id: ID, name: "Acme" }],
    facets: ["text"],
    before: side,
    after: side,
  };

  it.each([
    ["a standard capture", change, true],
    ["a geographic capture", { ...change, country: "DE" }, true],
    ["an unknown facet", { ...change, facets: ["title"] }, false],
    ["a status that is not whole", { ...change, after: { ...side, httpStatus: 200.5 } }, false],
  ])("%s", (_name, row, valid) => {
    expect(changeListAnswerSchema.safeParse({ changes: [row], limit: 20 }).success).toBe(valid);
  });
});
