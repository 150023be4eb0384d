import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { cacheKey, setApiTransport, type ApiRequestRecord } from "../../../lib/api";
import { CompanySessionCache } from "../api/sessionCache";
import { deferred, settle } from "../../../test/deferred";
import { fakeService, type ServiceReply } from "../../../test/fakeShell";
import { COMPANY_A, COMPANY_B, MONITOR, OBSERVATION, company, discovered, discovery } from "../test/fixtures";
import { CompanyScreen } from "./CompanyScreen";
import { WebsiteDiscoveryPanel } from "./WebsiteDiscoveryPanel";

type Reply = { status: number; body?: unknown };
const HOST = "northwind.example";
const SITE = `/v1/companies/${COMPANY_A}/domains/${HOST}`;
const ref = { observationId: OBSERVATION, capturedAt: "2026-01-07T10:00:00Z", retainedAt: "2026-01-07T10:00:00Z" };
const posts = (transport: ReturnType<typeof fakeService>) =>
  transport.mock.calls.map(([request]) => request).filter((request: ApiRequestRecord) => request.method !== "GET");

function renderPanel(props: Partial<Parameters<typeof WebsiteDiscoveryPanel>[0]> = {}) {
  const onOpenChange = vi.fn();
  render(
    <WebsiteDiscoveryPanel
      companyId={COMPANY_A}
      host={HOST}
      companyName="Northwind"
      canManage
      archived={false}
      onOpenChange={onOpenChange}
      {...props}
    />,
  );
  return { onOpenChange };
}

describe("WebsitesSection", () => {
  it.each([
    ["a new host goes first", "  lumen.example ", ["lumen.example", HOST]],
    ["a host already listed leaves the list as it is", HOST, [HOST]],
  ])("adding a website: %s", async (_case, typed, hosts) => {
    const transport = fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A) } }),
      [`GET /v1/companies/${COMPANY_A}/domains`]: () => ({ status: 200, body: { domains: [{ host: HOST, associatedAt: "t" }] } }),
      [`POST /v1/companies/${COMPANY_A}/domains`]: () => ({ status: 201, body: { domain: { host: typed.trim(), associatedAt: "t" } } }),
      [`GET /v1/companies/${COMPANY_A}/domains/lumen.example/discovery`]: () => ({ status: 200, body: { discovery: null } }),
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: null } }),
    });
    render(<CompanyScreen companyId={COMPANY_A} onCompanies={() => {}} onOpenChange={() => {}} onOpenCompanyChanges={() => {}} />);
    await userEvent.click(await screen.findByRole("button", { name: "Add Website" }));
    await userEvent.click(within(screen.getByLabelText("Website").closest("form")!).getByRole("button", { name: "Add Website" }));
    expect(screen.getByRole("alert").textContent).toBe("Enter a website.");
    expect(posts(transport)).toHaveLength(0);
    await userEvent.type(screen.getByLabelText("Website"), typed);
    await userEvent.keyboard("{Enter}");
    await screen.findByRole("button", { name: "Add Website" });
    expect(screen.queryByLabelText("Website")).toBeNull();
    const shown = screen.getAllByRole("button", { expanded: true }).map((button) => button.querySelector("strong")?.textContent);
    expect(shown.filter(Boolean)).toEqual(hosts);
    expect(CompanySessionCache.websitesByCompany.get(COMPANY_A)?.map((w) => w.host)).toEqual(hosts);
    expect(JSON.parse(posts(transport)[0]!.body ?? "")).toEqual({ website: typed.trim() });
  });

  it.each<[string, Reply, string]>([
    ["the service's refusal", { status: 400, body: { error: "invalid_request", message: "Enter a valid website address." } }, "Enter a valid website address."],
    ["an answer that does not fit", { status: 201, body: { domain: { host: 7 } } }, "The website could not be added."],
  ])("adding a website failing with %s keeps the form and the list", async (_case, reply, line) => {
    fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A) } }),
      [`GET /v1/companies/${COMPANY_A}/domains`]: () => ({ status: 200, body: { domains: [] } }),
      [`POST /v1/companies/${COMPANY_A}/domains`]: () => reply,
    });
    render(<CompanyScreen companyId={COMPANY_A} onCompanies={() => {}} onOpenChange={() => {}} onOpenCompanyChanges={() => {}} />);
    await userEvent.click(await screen.findByRole("button", { name: "Add Website" }));
    await userEvent.type(screen.getByLabelText("Website"), "not a site");
    await userEvent.keyboard("{Enter}");
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect((screen.getByLabelText("Website") as HTMLInputElement).value).toBe("not a site");
    expect(screen.getByText("No websites are associated yet.")).toBeTruthy();
  });

  it("a website added after moving to another company joins the first company's list only", async () => {
    const late = deferred<Reply>();
    fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A) } }),
      [`GET /v1/companies/${COMPANY_B}`]: () => ({ status: 200, body: { company: company(COMPANY_B) } }),
      [`GET /v1/companies/${COMPANY_A}/domains`]: () => ({ status: 200, body: { domains: [] } }),
      [`GET /v1/companies/${COMPANY_B}/domains`]: () => ({ status: 200, body: { domains: [] } }),
      [`POST /v1/companies/${COMPANY_A}/domains`]: () => late.promise,
    });
    const props = { onCompanies: () => {}, onOpenChange: () => {}, onOpenCompanyChanges: () => {} };
    const view = render(<CompanyScreen companyId={COMPANY_A} {...props} />);
    await userEvent.click(await screen.findByRole("button", { name: "Add Website" }));
    await userEvent.type(screen.getByLabelText("Website"), "late.example");
    await userEvent.keyboard("{Enter}");
    view.rerender(<CompanyScreen companyId={COMPANY_B} {...props} />);
    await screen.findByRole("heading", { name: "Lumen" });
    expect(screen.queryByLabelText("Website")).toBeNull();
    await act(async () => {
      late.resolve({ status: 201, body: { domain: { host: "late.example", associatedAt: "t" } } });
      await settle();
    });
    expect(screen.getByText("No websites are associated yet.")).toBeTruthy();
    expect(CompanySessionCache.websitesByCompany.get(COMPANY_B)).toEqual([]);
    expect(CompanySessionCache.websitesByCompany.get(COMPANY_A)?.map((w) => w.host)).toEqual(["late.example"]);
  });

  it("an archived company offers neither Changes nor Add Website", async () => {
    fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A, { archivedAt: "2026-02-01T00:00:00Z" }) } }),
      [`GET /v1/companies/${COMPANY_A}/domains`]: () => ({ status: 200, body: { domains: [] } }),
    });
    render(<CompanyScreen companyId={COMPANY_A} onCompanies={() => {}} onOpenChange={() => {}} onOpenCompanyChanges={() => {}} />);
    await screen.findByText("No websites are associated yet.");
    expect(screen.queryByRole("button", { name: "Add Website" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Changes" })).toBeNull();
  });
});

describe("WebsiteDiscoveryPanel", () => {
  it("a website never discovered shows 0 monitored and its empty lines", async () => {
    fakeService({ [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: null } }) });
    renderPanel();
    expect(screen.getByText("Loading discovered pages…")).toBeTruthy();
    await screen.findByText("No pages are monitored yet.");
    expect(screen.getByText("0 monitored")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Add monitored pages" }));
    expect(screen.getByText("No additional pages to monitor.")).toBeTruthy();
    expect(CompanySessionCache.discoveryByWebsite.has(cacheKey(COMPANY_A, HOST))).toBe(true);
  });

  it("collapsing hides the body and is remembered for the company and host", async () => {
    fakeService({ [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: null } }) });
    renderPanel();
    const toggle = await screen.findByRole("button", { expanded: true });
    await userEvent.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByText("No pages are monitored yet.")).toBeNull();
    expect(JSON.parse(sessionStorage.getItem("quorvane.website-sections") ?? "")).toEqual({ [COMPANY_A]: { [HOST]: false } });
  });

  it("discovers, selects two pages and monitors them in selection order, then shows the new discovery", async () => {
    const pages = [discovered(`https://${HOST}/`, { classification: "homepage" }), discovered(`https://${HOST}/pricing`, { classification: "pricing" }), discovered(`https://${HOST}/blog`, { classification: "blog" })];
    let current: unknown = null;
    const transport = fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: current } }),
      [`POST ${SITE}/discovery`]: () => {
        current = discovery(pages);
        return { status: 200, body: { discovery: current } };
      },
      [`POST ${SITE}/discovery/selections`]: (request) => {
        const chosen: string[] = JSON.parse(request.body ?? "").pages;
        current = discovery(pages.map((p) => (chosen.includes(p.url) ? { ...p, monitored: true, monitorId: MONITOR, state: "active" as const } : p)));
        return { status: 200, body: { pages: [] } };
      },
    });
    renderPanel();
    await screen.findByText("No pages are monitored yet.");
    await userEvent.click(screen.getByRole("button", { name: "Discover Pages" }));
    await userEvent.click(await screen.findByRole("button", { name: "Add monitored pages" }));
    await userEvent.click(screen.getByLabelText(`Select https://${HOST}/blog`));
    await userEvent.click(screen.getByLabelText(`Select https://${HOST}/pricing`));
    await userEvent.click(screen.getByRole("button", { name: "Monitor Selected (2)" }));
    await screen.findByText("2 active · 0 paused · 0 archived");
    expect(JSON.parse(posts(transport).at(-1)!.body ?? "")).toEqual({ pages: [`https://${HOST}/blog`, `https://${HOST}/pricing`] });
    expect(screen.getByRole("button", { name: "Monitor Selected (0)" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getAllByText("Needs first check")).toHaveLength(2);
  });

  it("a failed read after monitoring the selection is reported as the read's failure, not the selection's", async () => {
    let reads = 0;
    const pages = [discovered(`https://${HOST}/a`), discovered(`https://${HOST}/b`)];
    fakeService({
      [`GET ${SITE}/discovery`]: () => (++reads === 1 ? { status: 200, body: { discovery: discovery(pages) } } : { status: 502 }),
      [`POST ${SITE}/discovery/selections`]: () => ({ status: 200, body: { pages: [] } }),
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Add monitored pages" }));
    await userEvent.click(screen.getByRole("button", { name: "Select all" }));
    await userEvent.click(screen.getByRole("button", { name: "Monitor Selected (2)" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Discovered pages could not be loaded.");
    expect(screen.queryByText("The selected pages could not be monitored.")).toBeNull();
    // The pages were taken: the selection is emptied and the buttons come back.
    expect(screen.getByRole("button", { name: "Monitor Selected (0)" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Discover Pages" }).hasAttribute("disabled")).toBe(false);
  });

  it.each<[string, Reply, string]>([
    ["the service's refusal", { status: 409, body: { error: "conflict", message: "Discover pages on this website first." } }, "Discover pages on this website first."],
    ["an answer that does not fit", { status: 200, body: { monitored: 2 } }, "The selected pages could not be monitored."],
    ["an error without its code", { status: 500, body: { message: "ECONNRESET at pool.js" } }, "The selected pages could not be monitored."],
  ])("a selection failing with %s keeps the selection and reads nothing", async (_case, reply, line) => {
    const transport = fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([discovered(`https://${HOST}/a`)]) } }),
      [`POST ${SITE}/discovery/selections`]: () => reply,
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Add monitored pages" }));
    await userEvent.click(screen.getByLabelText(`Select https://${HOST}/a`));
    await userEvent.click(screen.getByRole("button", { name: "Monitor Selected (1)" }));
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(screen.getByRole("button", { name: "Monitor Selected (1)" }).hasAttribute("disabled")).toBe(false);
    expect(transport.mock.calls.filter(([r]) => r.method === "GET")).toHaveLength(1);
  });

  it.each<[string, string, unknown, string | null]>([
    ["a queued check", "checks", { queued: 1, skipped: 0 }, "Check queued."],
    ["a skipped check", "checks", { queued: 0, skipped: 1 }, "Page skipped: already queued, recently checked, or unavailable."],
    ["a direct check result", "checks", { result: "unchanged", observationId: OBSERVATION, checkedAt: "t" }, null],
    ["a queued first check", "baseline", { queued: 1, skipped: 0 }, "Baseline queued."],
    ["a skipped first check", "baseline", { queued: 0, skipped: 1 }, "Page skipped: baseline exists, already queued, or recently requested."],
  ])("%s sets its status line and reads the discovery again", async (_case, kind, answer, status) => {
    const page = discovered(`https://${HOST}/pricing`, {
      classification: "pricing",
      monitored: true,
      monitorId: MONITOR,
      state: "active",
      baseline: kind === "checks" ? ref : null,
    });
    const check = deferred<Reply>();
    const transport = fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([page]) } }),
      [`POST ${SITE}/${kind}`]: () => check.promise,
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Check now" }));
    expect(screen.getByRole("button", { name: "Checking…" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByText("Checking")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Discover Pages" }).hasAttribute("disabled")).toBe(true);
    await act(async () => check.resolve({ status: 202, body: answer }));
    await screen.findByRole("button", { name: "Check now" });
    expect(JSON.parse(posts(transport)[0]!.body ?? "")).toEqual({ page: page.url });
    expect(transport.mock.calls.filter(([r]) => r.method === "GET")).toHaveLength(2);
    if (status === null) expect(screen.queryByRole("status")).toBeNull();
    else expect(screen.getByRole("status").textContent).toBe(`${status} View monitoring progress`);
  });

  it.each<[string, string, string, Reply | "lost", string]>([
    ["Discover Pages", "Discover Pages", "discovery", { status: 409, body: { error: "conflict", message: "The website did not answer." } }, "The website did not answer."],
    ["Discover Pages", "Discover Pages", "discovery", "lost", "Pages could not be discovered for this website."],
    ["a check", "Check now", "checks", { status: 429, body: { error: "rate_limited", message: "Too many checks." } }, "Too many checks."],
    ["a check", "Check now", "checks", "lost", "This page could not be checked."],
    ["a first check", "Check now", "baseline", { status: 200, body: { observation: { observationId: "x" } } }, "A baseline could not be captured for this page."],
    ["a first check", "Check now", "baseline", "lost", "A baseline could not be captured for this page."],
  ])("%s failing shows its line, reads nothing and frees the buttons", async (_case, button, kind, reply, line) => {
    const page = discovered(`https://${HOST}/pricing`, {
      classification: "pricing",
      monitored: true,
      monitorId: MONITOR,
      state: "active",
      baseline: kind === "checks" ? ref : null,
    });
    const transport = fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([page]) } }),
      [`POST ${SITE}/${kind}`]: () => (reply === "lost" ? { status: 200 } : reply),
    });
    if (reply === "lost") {
      setApiTransport(async (request) => {
        if (request.method === "POST") throw "The connection was lost.";
        return transport(request);
      });
    }
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: button }));
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(screen.getByRole("button", { name: "Discover Pages" }).hasAttribute("disabled")).toBe(false);
    expect(screen.getByRole("button", { name: "Check now" }).hasAttribute("disabled")).toBe(false);
    expect(screen.queryByRole("status")).toBeNull();
    expect(transport.mock.calls.filter(([r]) => r.method === "GET")).toHaveLength(1);
  });

  it("a refresh failure over a cached discovery goes to the error line and keeps the pages", async () => {
    CompanySessionCache.discoveryByWebsite.set(cacheKey(COMPANY_A, HOST), discovery([discovered(`https://${HOST}/a`)]));
    fakeService({ [`GET ${SITE}/discovery`]: () => ({ status: 503, body: { error: "down", message: "Service down." } }) });
    renderPanel();
    await userEvent.click(screen.getByRole("button", { name: "Add monitored pages" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Service down.");
    expect(screen.getByLabelText(`Select https://${HOST}/a`)).toBeTruthy();
  });

  it("the selection pages through 45 pages at 20 a page, and Select all takes all 45", async () => {
    const pages = Array.from({ length: 45 }, (_, i) => discovered(`https://${HOST}/p${i}`));
    const transport = fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery(pages) } }),
      [`POST ${SITE}/discovery/selections`]: () => ({ status: 200, body: { pages: [] } }),
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Add monitored pages" }));
    expect(screen.getByText("Page 1 of 3")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Previous" }).hasAttribute("disabled")).toBe(true);
    await userEvent.click(screen.getByRole("button", { name: "Next" }));
    await userEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(screen.getByText("Page 3 of 3")).toBeTruthy();
    expect(screen.getAllByRole("checkbox")).toHaveLength(5);
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Items per page" }), "50");
    expect(screen.queryByText(/Page \d of/)).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Select all" }));
    await userEvent.click(screen.getByRole("button", { name: "Monitor Selected (45)" }));
    await act(settle);
    expect(JSON.parse(posts(transport)[0]!.body ?? "").pages).toEqual(pages.map((p) => p.url));
    expect(localStorage.getItem(`quorvane.page-size.discovered-pages:${COMPANY_A}:${HOST}`)).toBe("50");
  });
});

describe("DiscoveryMonitorRow", () => {
  const page = discovered(`https://${HOST}/pricing`, {
    classification: "pricing",
    monitored: true,
    monitorId: MONITOR,
    state: "active",
    baseline: ref,
    latest: ref,
    lastCheckedAt: "2026-01-08T09:30:00Z",
  });

  it("shows the row's values and opens the page history with its changes", async () => {
    const change = {
      id: OBSERVATION,
      createdAt: "2026-01-08T09:00:00Z",
      canonicalTargetId: MONITOR,
      canonicalUrl: page.url,
      companies: [{ id: COMPANY_A, name: "Northwind" }],
      facets: ["text", "http_status"],
      before: { capturedAt: "t", httpStatus: 200, finalUrl: page.url },
      after: { capturedAt: "t", httpStatus: 404, finalUrl: page.url },
    };
    const transport = fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([page]) } }),
      [`GET ${SITE}/changes`]: () => ({ status: 200, body: { changes: [change], limit: 5 } }),
    });
    const { onOpenChange } = renderPanel();
    await screen.findByRole("button", { name: "Check now" });
    expect(screen.getByText("Active")).toBeTruthy();
    expect(screen.getByText("None yet")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: `Pricing ${page.url}` }));
    const entry = await screen.findByRole("button", { name: /^Text changed · HTTP 200 → 404 · / });
    await userEvent.click(entry);
    expect(onOpenChange).toHaveBeenCalledWith(OBSERVATION);
    const request = transport.mock.calls.map(([r]) => r.url).find((url) => url.includes("/changes"))!;
    expect(new URL(request).searchParams.get("page")).toBe(page.url);
    expect(new URL(request).searchParams.get("limit")).toBe("5");
    expect(screen.getByRole("button", { name: "Export CSV" })).toBeTruthy();
  });

  it.each<[string, Reply, string]>([
    ["the service's refusal", { status: 403, body: { error: "forbidden", message: "Only workspace administrators can change monitored pages." } }, "Only workspace administrators can change monitored pages."],
    ["an error without its code", { status: 500, body: { detail: "x" } }, "The monitored page could not be updated."],
  ])("a pause failing with %s keeps the prompt and shows the line", async (_case, reply, line) => {
    fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([page]) } }),
      [`POST /v1/companies/${COMPANY_A}/monitors/${MONITOR}/pause`]: () => reply,
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Actions for Pricing" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Pause" }));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Pause" }));
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("a pause that succeeds reads the discovery again and files the page under Paused", async () => {
    let state: "active" | "paused" = "active";
    fakeService({
      [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([{ ...page, state }]) } }),
      [`POST /v1/companies/${COMPANY_A}/monitors/${MONITOR}/pause`]: () => {
        state = "paused";
        return { status: 200, body: {} };
      },
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Actions for Pricing" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Pause" }));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Pause" }));
    await screen.findByText("No active pages. Paused and archived pages stay in their own lists.");
    expect(screen.getByRole("button", { name: "Paused 1" })).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a pause that succeeded is not reported as failed when the read after it fails", async () => {
    let reads = 0;
    fakeService({
      [`GET ${SITE}/discovery`]: () => (++reads === 1 ? { status: 200, body: { discovery: discovery([page]) } } : { status: 504 }),
      [`POST /v1/companies/${COMPANY_A}/monitors/${MONITOR}/pause`]: () => ({ status: 200, body: {} }),
    });
    renderPanel();
    await userEvent.click(await screen.findByRole("button", { name: "Actions for Pricing" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Pause" }));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Pause" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Discovered pages could not be loaded.");
    // The pause is done: its prompt is gone, so it cannot be sent twice.
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("without canManage the menu holds only the history and geographic items", async () => {
    fakeService({ [`GET ${SITE}/discovery`]: () => ({ status: 200, body: { discovery: discovery([page]) } }) });
    renderPanel({ canManage: false });
    await userEvent.click(await screen.findByRole("button", { name: "Actions for Pricing" }));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Check History", "Geographic Capture"]);
  });
});
