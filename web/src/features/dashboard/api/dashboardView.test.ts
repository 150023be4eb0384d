import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildDashboardView, dayLabel, kindColour, kindLabel, pathAndQuery } from "./dashboardView";
import { dashboardSummarySchema, type DashboardChange, type DashboardSummary } from "./records";

const OPTIONS = { locale: "en-US", timeZone: "America/New_York" };
const GENERATED = "2025-03-10T15:00:00.000Z";
const ID = "3f2b9c1e-8a47-4d2b-9e1f-0c6a5b7d8e91";
const COMPANY = { id: "6a0c1b2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d", name: "Northwind" };

function change(fields: Partial<DashboardChange> = {}): DashboardChange {
  return {
    id: ID,
    createdAt: "2025-03-10T14:00:00.000Z",
    canonicalUrl: "https://northwind.example/pricing?plan=team#top",
    companies: [COMPANY],
    facets: ["text"],
    kind: "pricing",
    title: "Team plan price raised",
    beforeText: "$20 per seat",
    afterText: "$24 per seat",
    beforeCapturedAt: "2025-03-09T10:00:00.000Z",
    afterCapturedAt: "2025-03-10T13:05:00.000Z",
    beforeHttpStatus: 200,
    afterHttpStatus: 200,
    beforeFinalUrl: "https://northwind.example/pricing",
    afterFinalUrl: "https://northwind.example/pricing",
    ...fields,
  };
}

function summary(fields: Partial<DashboardSummary> = {}): DashboardSummary {
  return {
    generatedAt: GENERATED,
    windowStart: "2025-03-04T05:00:00.000Z",
    offsetMinutes: 240,
    companies: { monitored: 4, addedThisWeek: 0 },
    pages: { monitored: 12 },
    changes: { inWindow: 9, inLast24Hours: 2 },
    intelligence: { inWindow: 3, inLast24Hours: 0 },
    recentChanges: [change()],
    companyActivity: [],
    changeTypes: [],
    days: [],
    ...fields,
  };
}

describe("metrics", () => {
  it("formats values, deltas and notes in their fixed order", () => {
    const view = buildDashboardView(summary({ companies: { monitored: 1234, addedThisWeek: 5 } }), OPTIONS);
    expect(view.metrics.map((m) => [m.id, m.label, m.value, m.delta, m.note])).toEqual([
      ["companies", "Companies monitored", "1234", "+5", "added this week"],
      ["pages", "Pages monitored", "12", "—", "enabled now"],
      ["changes", "Meaningful changes", "9", "+2", "in the last 24 hours"],
      ["intelligence", "Intelligence events", "3", "0", "in the last 24 hours"],
    ]);
    expect(view.rangeLabel).toBe("Last 7 days");
  });
});

describe("change rows", () => {
  const row = (fields: Partial<DashboardChange>) => buildDashboardView(summary({ recentChanges: [change(fields)] }), OPTIONS).changes[0]!;

  it.each<[string, Partial<DashboardChange>, string, string]>([
    ["HTTP statuses win over texts", { facets: ["text", "http_status"], afterHttpStatus: 404 }, "HTTP 200", "HTTP 404"],
    ["texts, a missing one shown as not present", { beforeText: null }, "Not present", "$24 per seat"],
    ["empty texts fall through to final URLs", { facets: ["final_url"], beforeText: "", afterText: null, afterFinalUrl: "https://northwind.example/plans" }, "https://northwind.example/pricing", "https://northwind.example/plans"],
    ["capture times last", { facets: [], beforeText: null, afterText: null }, "Mar 9, 6:00 AM", "Mar 10, 9:05 AM"],
    ["an unreadable capture time", { facets: [], beforeText: null, afterText: null, beforeCapturedAt: "soon" }, "Observation time unavailable", "Mar 10, 9:05 AM"],
  ])("before and after: %s", (_, fields, before, after) => {
    expect([row(fields).before, row(fields).after]).toEqual([before, after]);
  });

  it.each<[string, Partial<DashboardChange>, string]>([
    ["the service's title", {}, "Team plan price raised"],
    ["facet labels in fixed order", { title: null, facets: ["final_url", "http_status", "text"], afterHttpStatus: 301 }, "Text changed, HTTP 200 → 301, Final URL changed"],
    ["no facets", { title: null, facets: [] }, "Page changed"],
  ])("title: %s", (_, fields, title) => {
    expect(row(fields).title).toBe(title);
  });

  it("names the companies, or the monitored page, also in the timeline", () => {
    const view = buildDashboardView(
      summary({ recentChanges: [change({ companies: [COMPANY, { ...COMPANY, name: "Acme" }] }), change({ companies: [] })] }),
      OPTIONS,
    );
    expect(view.changes.map((r) => r.company)).toEqual(["Northwind, Acme", "Monitored page"]);
    expect(view.activity[1]!.text).toBe("Monitored page: Team plan price raised");
    expect(view.activity[0]).toEqual({ id: ID, ago: "1h ago", kind: "pricing", text: "Northwind, Acme: Team plan price raised" });
  });

  it("measures relative times from the answer's time, not the clock", () => {
    const times = ["2025-03-10T14:59:40Z", "2025-03-10T14:30:00Z", "2025-03-08T15:00:00Z", "never"];
    const view = buildDashboardView(summary({ recentChanges: times.map((createdAt) => change({ createdAt })) }), OPTIONS);
    expect(view.changes.map((r) => r.ago)).toEqual(["just now", "30m ago", "2d ago", "time unavailable"]);
  });

  it("an answer time that is no date gives no relative time rather than a broken text", () => {
    const view = buildDashboardView(summary({ generatedAt: "later" }), OPTIONS);
    expect(view.changes[0]!.ago).toBe("time unavailable");
  });

  it.each([
    ["https://northwind.example/pricing?plan=team#top", "/pricing?plan=team"],
    ["https://northwind.example", "/"],
    ["not a url", "not a url"],
  ])("path of %s", (url, path) => {
    expect(pathAndQuery(url)).toBe(path);
  });
});

describe("companies, change types and kinds", () => {
  it("fills in the domain and the kind of companies without them", () => {
    const view = buildDashboardView(
      summary({
        companyActivity: [
          { id: ID, name: "Northwind", hosts: ["northwind.example", "nw.example"], changes: 3, latestKind: "cta", trend: [0, 1, 2] },
          { id: COMPANY.id, name: "Sable", hosts: [], changes: 0, latestKind: null, trend: [0] },
        ],
      }),
      OPTIONS,
    );
    expect(view.companies.map((c) => [c.domain, c.latestKind])).toEqual([
      ["northwind.example, nw.example", "cta"],
      ["No website yet", "none"],
    ]);
    expect(view.companiesMonitored).toBe(4);
  });

  it.each([
    ["pricing", "Pricing", "var(--clay)"],
    ["customer_proof", "Customer proof", "var(--mist)"],
    ["http_status", "HTTP status", "var(--clay)"],
    ["content", "Content", "color-mix(in srgb, var(--stone) 42%, var(--mist))"],
    ["none", "Change", "var(--mineral)"],
    ["legal", "Change", "var(--mineral)"],
    ["constructor", "Change", "var(--mineral)"],
  ])("kind %s", (kind, label, colour) => {
    expect([kindLabel(kind), kindColour(kind)]).toEqual([label, colour]);
  });

  it("keeps the change types in the order received", () => {
    const view = buildDashboardView(summary({ changeTypes: [{ kind: "seo", count: 1 }, { kind: "pricing", count: 3 }] }), OPTIONS);
    expect(view.changeTypes).toEqual([
      { kind: "seo", label: "SEO", count: 1 },
      { kind: "pricing", label: "Pricing", count: 3 },
    ]);
  });
});

describe("day labels in the user's time zone", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    // The spring-forward day of 2025 in New York is Sunday March 9.
    process.env.TZ = "America/New_York";
  });
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it("labels each local day across a daylight-saving change", () => {
    const days = ["2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10", "2025-11-02", "2025-11-03"];
    expect(days.map((date) => dayLabel(date, { locale: "en-US" }))).toEqual(["Fri", "Sat", "Sun", "Mon", "Sun", "Mon"]);
    const germanSunday = new Intl.DateTimeFormat("de-DE", { weekday: "short", timeZone: "UTC" }).format(Date.UTC(2025, 2, 9));
    expect(dayLabel("2025-03-09", { locale: "de-DE" })).toBe(germanSunday);
  });

  it.each(["2025-13", "2025-00-05", "2025-03-00", "", "2025-02-30", "week-1-two"])("leaves %j unchanged", (date) => {
    expect(dayLabel(date, { locale: "en-US" })).toBe(date);
  });

  it("builds the empty summary and the one-day summary", () => {
    const empty = buildDashboardView(summary({ recentChanges: [], days: [] }), { locale: "en-US" });
    expect([empty.changes, empty.activity, empty.dailyCounts]).toEqual([[], [], []]);
    const one = buildDashboardView(summary({ days: [{ date: "2025-03-09", count: 4 }] }), { locale: "en-US" });
    expect(one.dailyCounts).toEqual([{ label: "Sun", count: 4 }]);
  });
});

describe("the answer schema", () => {
  it("refuses a fractional count and an unknown facet", () => {
    expect(dashboardSummarySchema.safeParse(summary()).success).toBe(true);
    expect(dashboardSummarySchema.safeParse(summary({ pages: { monitored: 1.5 } })).success).toBe(false);
    const bad = { ...summary(), recentChanges: [{ ...change(), facets: ["title"] }] };
    expect(dashboardSummarySchema.safeParse(bad).success).toBe(false);
  });
});
