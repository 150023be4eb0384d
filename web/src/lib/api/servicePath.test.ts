import { describe, expect, it } from "vitest";
import { servicePath } from "./servicePath";
import { withQuery } from "./withQuery";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("servicePath", () => {
  it.each([
    ["a plain id", ID, "example.com", `/v1/companies/${ID}/domains/example.com/changes`],
    ["a slash in a value", "a/b", "x", "/v1/companies/a%2Fb/domains/x/changes"],
    ["a query and a fragment", "a?b=1#c", "h", "/v1/companies/a%3Fb%3D1%23c/domains/h/changes"],
    ["spaces and non-ASCII", "ä b", "h", "/v1/companies/%C3%A4%20b/domains/h/changes"],
  ])("keeps %s inside its segment", (_name, id, host, expected) => {
    expect(servicePath`/v1/companies/${id}/domains/${host}/changes`).toBe(expected);
  });

  it("writes numbers and leaves the fixed text alone", () => {
    expect(servicePath`/v1/notifications?limit=${20}&offset=${40}`).toBe("/v1/notifications?limit=20&offset=40");
  });
});

describe("withQuery", () => {
  it.each([
    [{ limit: 20 }, "/v1/changes?limit=20"],
    [{ page: "https://example.com/a?b=1&c=2", limit: 5 }, "/v1/changes?page=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2&limit=5"],
    [{ archived: true, skipped: null, absent: undefined }, "/v1/changes?archived=true"],
    [{ skipped: null }, "/v1/changes"],
    [{ q: "a b+c" }, "/v1/changes?q=a%20b%2Bc"],
  ])("%j", (query, expected) => {
    expect(withQuery("/v1/changes", query)).toBe(expected);
  });

  it("joins with & when the path already has a query", () => {
    expect(withQuery("/v1/x/export?page=p", { format: "csv" })).toBe("/v1/x/export?page=p&format=csv");
  });
});
