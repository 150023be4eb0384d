import { describe, expect, it } from "vitest";
import { helpArticlePath, helpPath, readHelpQuery } from "./screenPaths";
import { parseRoute, splitRoute, toAppPath } from "./inPageRoutes";

describe("toAppPath", () => {
  it.each([
    ["/companies", "/companies"],
    ["companies", "/companies"],
    ["/changes/abc", "/changes/abc"],
    ["/settings?tab=organization", "/settings?tab=organization"],
    ["/help/x?q=a+b#section", "/help/x?q=a+b"],
    ["/a/../companies/./x", "/companies/x"],
    ["https://elsewhere.example/companies", "/app"],
    ["//elsewhere.example/companies", "/app"],
    ["https://user@route.quorvane.invalid/companies", "/app"],
    ["http://[::1", "/app"],
    ["", "/"],
  ])("%j becomes %j", (target, route) => {
    expect(toAppPath(target)).toBe(route);
  });
});

describe("splitRoute", () => {
  it.each([
    ["/settings?tab=organization", "/settings", "?tab=organization"],
    ["/companies", "/companies", ""],
    ["?tab=x", "/app", "?tab=x"],
    ["/help?q=a?b", "/help", "?q=a?b"],
  ])("%j splits into %j and %j", (route, path, search) => {
    expect(splitRoute(route)).toEqual({ path, search });
  });
});

describe("parseRoute", () => {
  it.each([
    ["/", { section: "dashboard" }],
    ["/app", { section: "dashboard" }],
    ["/app/anything", { section: "dashboard" }],
    ["/dashboard", { section: "dashboard" }],
    ["/nothing-here", { section: "dashboard" }],
    ["/companies", { section: "companies" }],
    ["/companies/c1", { section: "companies", companyId: "c1" }],
    ["/companies/c1/changes", { section: "companies", companyId: "c1", companyChanges: true }],
    ["/companies/c1/other", { section: "companies", companyId: "c1" }],
    ["/changes", { section: "changes" }],
    ["/changes/a%2Fb", { section: "changes", changeId: "a/b" }],
    ["/watchlists/w1", { section: "watchlists", watchlistId: "w1" }],
    ["/help/what-watchlists-are", { section: "help", articleId: "what-watchlists-are" }],
    ["/intelligence", { section: "intelligence" }],
    ["/reports", { section: "reports" }],
    ["/pages", { section: "pages" }],
    ["/activity", { section: "activity" }],
    ["/settings", { section: "settings" }],
    ["//companies//c1", { section: "companies", companyId: "c1" }],
    ["/changes/%E0%A4%A", { section: "changes", changeId: "%E0%A4%A" }],
  ])("%j", (path, parsed) => {
    expect(parseRoute(path)).toEqual(parsed);
  });
});

describe("help routes", () => {
  it.each([
    [undefined, undefined, "/help"],
    ["  ", undefined, "/help"],
    ["site map", undefined, "/help?q=site+map"],
    ["a&b", "billing", "/help?q=a%26b&category=billing"],
    [undefined, "billing", "/help?category=billing"],
  ])("helpPath(%j, %j)", (query, category, path) => {
    expect(helpPath(query, category)).toBe(path);
  });

  it.each([
    ["what-watchlists-are", undefined, "/help/what-watchlists-are"],
    ["a b/c", "x y", "/help/a%20b%2Fc?q=x+y"],
    ["id", " ", "/help/id"],
  ])("helpArticlePath(%j, %j)", (id, query, path) => {
    expect(helpArticlePath(id, query)).toBe(path);
  });

  it.each([
    ["?q=site+map&category=%20billing%20", { q: "site map", category: "billing" }],
    ["q=x", { q: "x", category: "" }],
    ["", { q: "", category: "" }],
  ])("readHelpQuery(%j)", (search, expected) => {
    expect(readHelpQuery(search)).toEqual(expected);
  });
});
