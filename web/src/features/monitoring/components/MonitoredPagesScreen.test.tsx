import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle } from "../../../test/deferred";
import { dropFocusOfDisabledControls } from "../../../test/engineFocus";
import { page } from "../test/fixtures";
import { fakeIntervals, monitoringService, until, visibleDocument } from "../test/service";
import { MonitoredPagesScreen } from "./MonitoredPagesScreen";

const NW = "11111111-1111-4111-8111-111111111111";
const LUMEN = "22222222-2222-4222-8222-222222222222";

function seed() {
  return [
    page({ id: "p1", companyId: NW, companyName: "Northwind", url: "https://northwind.example/", pageClassification: "homepage" }),
    page({ id: "p2", companyId: NW, companyName: "Northwind", url: "https://northwind.example/pricing", hasBaseline: false }),
    page({ id: "p3", companyId: LUMEN, companyName: "Lumen Freight", url: "https://lumen.example/product-tour_2024/" }),
    page({ id: "p4", companyId: LUMEN, companyName: "Lumen Freight", url: "https://lumen.example/blog", state: undefined, active: false }),
    page({ id: "p5", companyId: LUMEN, companyName: "Lumen Freight", url: "https://lumen.example/careers", state: "archived", active: false }),
  ];
}

const rows = () => screen.queryAllByRole("article");
const rowTitles = () => rows().map((row) => row.querySelector(".monitor-title strong")?.textContent);
const rowOf = (title: string) => rows().find((row) => row.querySelector(".monitor-title strong")?.textContent === title)!;
const titleOf = (row: HTMLElement) => row.querySelector<HTMLElement>(".monitor-title")!;

async function openMenuItem(title: string, item: string) {
  fireEvent.click(within(rowOf(title)).getByRole("button", { name: `Actions for ${title}` }));
  fireEvent.click(screen.getByRole("menuitem", { name: item }));
}

let stopDroppingFocus = () => {};
beforeEach(() => {
  visibleDocument();
  fakeIntervals();
  stopDroppingFocus = dropFocusOfDisabledControls();
});
afterEach(() => {
  stopDroppingFocus();
  vi.useRealTimers();
});

describe("the list", () => {
  it("shows the counts, the chosen list, and searches over company, URL and title", async () => {
    monitoringService(seed());
    render(<MonitoredPagesScreen />);
    expect(screen.getByText("Loading monitored pages…")).toBeTruthy();
    await screen.findByText("Check all now");
    expect(screen.getByText(/active · /).textContent).toBe("3 active · 1 paused · 1 archived");
    expect(rowTitles()).toEqual(["Homepage", "Pricing", "Product tour 2024"]);
    expect(screen.getByRole("button", { name: "Check new pages (1)" })).toHaveProperty("disabled", false);

    const search = screen.getByRole("searchbox", { name: "Search pages or companies" });
    fireEvent.change(search, { target: { value: "LUMEN" } });
    expect(rowTitles()).toEqual(["Product tour 2024"]);
    fireEvent.change(search, { target: { value: "tour 2024" } });
    expect(rowTitles()).toEqual(["Product tour 2024"]);
    fireEvent.change(search, { target: { value: "nothing like it" } });
    expect(screen.getByText("No pages match this search.")).toBeTruthy();

    fireEvent.change(search, { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Paused 1" }));
    expect(rowTitles()).toEqual(["Blog"]);
    expect(within(rowOf("Blog")).getByText("Paused").className).toBe("monitor-state is-quiet");
    expect(within(rowOf("Blog")).queryByRole("button", { name: /Check now|Retry/ })).toBeNull();
  });

  it.each([
    ["active", [page({ id: "x", state: "paused" })], "Active 0", "No active pages. Paused and archived pages stay in their own lists."],
    ["archived", [page({ id: "x" })], "Archived 0", "No archived pages. Archived pages keep their history."],
  ])("shows the empty text of the %s list", async (_, pages, button, text) => {
    monitoringService(pages);
    render(<MonitoredPagesScreen />);
    fireEvent.click(await screen.findByRole("button", { name: button }));
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("says how to start when there are no pages at all", async () => {
    monitoringService([]);
    render(<MonitoredPagesScreen />);
    expect(await screen.findByText("Add monitored pages from a company’s website to start capturing evidence.")).toBeTruthy();
    expect(screen.queryByRole("searchbox")).toBeNull();
  });

  it("empties the search when a poll adds a page, and keeps it when a poll changes nothing", async () => {
    const service = monitoringService(seed());
    render(<MonitoredPagesScreen />);
    const search = await screen.findByRole("searchbox");
    fireEvent.change(search, { target: { value: "northwind" } });
    await act(async () => vi.advanceTimersByTime(5000));
    await settle();
    expect(search).toHaveProperty("value", "northwind");
    service.state.pages = [...seed(), page({ id: "p6", url: "https://new.example/" })];
    await act(async () => vi.advanceTimersByTime(5000));
    await waitFor(() => expect(search).toHaveProperty("value", ""));
    expect(screen.getByText(/active · /).textContent).toBe("4 active · 1 paused · 1 archived");
  });

  it.each([
    ["the service's message", { status: 503, body: { message: "The service is resting." } }, "The service is resting."],
    ["a status without a body", { status: 502 }, "Monitored pages could not be loaded."],
    ["the shell's refusal", "reject", "Monitoring could not be loaded."],
  ] as const)("keeps the last list under the error line when a poll fails with %s, and the next poll clears it", async (_, reply, line) => {
    const service = monitoringService(seed());
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    service.state.hold = true;
    await act(async () => vi.advanceTimersByTime(5000));
    if (reply === "reject") service.held[0]!.reject("The service could not be reached.");
    else service.held[0]!.resolve(reply);
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(rows()).toHaveLength(3);
    service.state.hold = false;
    await act(async () => vi.advanceTimersByTime(5000));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });
});

describe("checks", () => {
  it("queues a row's check, shows the counts and reloads", async () => {
    const service = monitoringService(seed(), {
      "POST /v1/monitoring/actions": () => ({ status: 202, body: { queued: 2, skipped: 1 } }),
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    service.state.pages = seed().map((p) => (p.id === "p1" ? { ...p, busy: true } : p));
    fireEvent.click(within(rowOf("Homepage")).getByRole("button", { name: "Check now" }));
    expect((await screen.findByRole("status")).textContent).toBe("2 queued, 1 skipped.");
    await waitFor(() => expect(within(rowOf("Homepage")).getByRole("button", { name: "Checking…" })).toHaveProperty("disabled", true));
    expect(JSON.parse(service.calls("POST /v1/monitoring/actions")[0]![0].body!)).toEqual({ action: "check", monitorId: "p1" });
  });

  it.each([
    ["Check new pages (1)", { action: "baseline" }],
    ["Check all now", { action: "check" }],
  ])("%s sends %o without a monitor", async (button, body) => {
    const service = monitoringService(seed(), {
      "POST /v1/monitoring/actions": () => ({ status: 202, body: { queued: 1, skipped: 0 } }),
    });
    render(<MonitoredPagesScreen />);
    fireEvent.click(await screen.findByRole("button", { name: button }));
    await screen.findByText("1 queued, 0 skipped.");
    expect(JSON.parse(service.calls("POST /v1/monitoring/actions")[0]![0].body!)).toEqual(body);
  });

  it("disables every check without canManage", async () => {
    const service = monitoringService(seed());
    service.state.canManage = false;
    render(<MonitoredPagesScreen />);
    expect(await screen.findByRole("button", { name: "Check all now" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Check new pages (1)" })).toHaveProperty("disabled", true);
    expect(within(rowOf("Homepage")).getByRole("button", { name: "Check now" })).toHaveProperty("disabled", true);
  });
});

describe("a failing check or lifecycle action", () => {
  it.each([
    ["the service's sentence", "POST /v1/companies/:id/monitors/:m/pause", { status: 409, body: { error: "conflict", message: "Already paused." } }, "Already paused."],
    ["a message without an error code", "POST /v1/companies/:id/monitors/:m/pause", { status: 500, body: { message: "Internal detail." } }, "The monitored page could not be updated."],
    ["a body that is not JSON", "POST /v1/companies/:id/monitors/:m/pause", { status: 502 }, "The monitored page could not be updated."],
    ["the shell's refusal", "POST /v1/companies/:id/monitors/:m/pause", "reject", "The monitored page could not be updated."],
  ] as const)("pause answered with %s shows its sentence and changes nothing", async (_, __, reply, sentence) => {
    const service = monitoringService(seed());
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    const original = service.transport.getMockImplementation()!;
    service.transport.mockImplementation(async (request) => {
      if (request.method !== "POST") return original(request);
      if (reply === "reject") throw "The service could not be reached.";
      return { status: reply.status, contentType: "application/json", bodyBase64: "body" in reply ? btoa(JSON.stringify(reply.body)) : "", workspaceId: null };
    });
    await openMenuItem("Homepage", "Pause");
    fireEvent.click(within(screen.getByRole("dialog", { name: "Pause monitoring" })).getByRole("button", { name: "Pause" }));
    expect((await screen.findByRole("alert")).textContent).toBe(sentence);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.queryByRole("status")).toBeNull();
    expect(rowTitles()).toContain("Homepage");
    expect(service.calls("GET /v1/monitoring/actions")).toHaveLength(1);
  });

  it.each([
    ["the service's message", { status: 429, body: { message: "Wait five minutes." } }, "Wait five minutes."],
    ["no body", { status: 500 }, "Monitoring could not be queued."],
  ])("a check refused with %s", async (_, reply, sentence) => {
    monitoringService(seed(), { "POST /v1/monitoring/actions": () => reply });
    render(<MonitoredPagesScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Check all now" }));
    expect((await screen.findByRole("alert")).textContent).toBe(sentence);
  });

  it("counts an accepted change answered without a body as done", async () => {
    const service = monitoringService(seed(), {
      "POST /v1/companies/11111111-1111-4111-8111-111111111111/monitors/p1/pause": () => {
        service.state.pages = service.state.pages.map((p) => (p.id === "p1" ? { ...p, state: "paused", active: false } : p));
        return { status: 204 };
      },
      "POST /v1/monitoring/actions": () => ({ status: 202 }),
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    await openMenuItem("Homepage", "Pause");
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Pause" }));
    expect((await screen.findByRole("status")).textContent).toBe("Monitoring paused. History remains available.");
    await waitFor(() => expect(rowTitles()).not.toContain("Homepage"));
    fireEvent.click(screen.getByRole("button", { name: "Check all now" }));
    await until(() => service.calls("POST /v1/monitoring/actions").length === 1);
    await waitFor(() => expect(screen.getByRole("button", { name: "Check all now" })).toHaveProperty("disabled", false));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("a reload after an action racing a poll", () => {
  it("shows the state after the action even when the poll sent before it answers last", async () => {
    const service = monitoringService(seed(), {
      "POST /v1/companies/11111111-1111-4111-8111-111111111111/monitors/p1/pause": () => {
        service.state.pages = service.state.pages.map((p) => (p.id === "p1" ? { ...p, state: "paused", active: false } : p));
        return { status: 200, body: { page: {} } };
      },
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    await openMenuItem("Homepage", "Pause");

    // A poll leaves while the page is still active and is held on the way.
    service.state.hold = true;
    await act(async () => vi.advanceTimersByTime(5000));
    expect(service.held).toHaveLength(1);
    const stale = service.listAnswer();

    fireEvent.click(within(screen.getByRole("dialog", { name: "Pause monitoring" })).getByRole("button", { name: "Pause" }));
    await until(() => service.held.length === 2);
    // The reload is a request of its own, not the poll's.
    expect(service.calls("GET /v1/monitoring/actions")).toHaveLength(3);
    service.held[1]!.resolve(service.listAnswer());
    await screen.findByText("Monitoring paused. History remains available.");
    await waitFor(() => expect(screen.getByText(/active · /).textContent).toBe("2 active · 2 paused · 1 archived"));

    service.held[0]!.resolve(stale);
    await settle();
    expect(screen.getByText(/active · /).textContent).toBe("2 active · 2 paused · 1 archived");
    expect(rowTitles()).not.toContain("Homepage");
  });
});

describe("lifecycle prompts and panels", () => {
  it("corrects a URL with the trimmed text and closes the prompt", async () => {
    const service = monitoringService(seed(), {
      "POST /v1/companies/11111111-1111-4111-8111-111111111111/monitors/p2/correct-url": () => ({ status: 200, body: {} }),
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    await openMenuItem("Pricing", "Correct URL");
    const dialog = screen.getByRole("dialog", { name: "Correct URL" });
    const confirm = within(dialog).getByRole("button", { name: "Correct URL" });
    expect(confirm).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByRole("textbox", { name: "Replacement URL" }), { target: { value: " https://northwind.example/plans " } });
    fireEvent.click(confirm);
    expect((await screen.findByRole("status")).textContent).toBe("The page URL was updated.");
    const [request] = service.calls("POST /v1/companies")[0]!;
    expect(JSON.parse(request.body!)).toEqual({ url: "https://northwind.example/plans" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it.each([
    ["Pause", "Pause monitoring", () => screen.getByRole("button", { name: "Pause" })],
    ["Correct URL", "Correct URL", () => screen.getByRole("textbox", { name: "Replacement URL" })],
  ])("moves the focus into the %s prompt from the row menu, and back to the menu button on Escape", async (item, dialogName, first) => {
    monitoringService(seed());
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    await openMenuItem("Pricing", item);
    expect(screen.getByRole("dialog", { name: dialogName })).toBeTruthy();
    expect(document.activeElement).toBe(first());
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(within(rowOf("Pricing")).getByRole("button", { name: "Actions for Pricing" }));
  });

  it.each([
    ["a row with rows after it", "p1"],
    ["the last row", "p6"],
  ])("keeps the focus in the list when a paused page leaves it: %s", async (_, id) => {
    const added = page({ id: "p6", companyId: LUMEN, companyName: "Lumen Freight", url: "https://lumen.example/zz-last" });
    const service = monitoringService([...seed(), added], {
      [`POST /v1/companies/${id === "p1" ? NW : LUMEN}/monitors/${id}/pause`]: () => {
        service.state.pages = service.state.pages.map((p) => (p.id === id ? { ...p, state: "paused", active: false } : p));
        return { status: 200, body: { page: {} } };
      },
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    const rows = () => [...document.querySelectorAll<HTMLElement>(".monitor-row")];
    const before = rows();
    const index = id === "p1" ? 0 : before.length - 1;
    const title = rowTitles()[index]!;
    await openMenuItem(title, "Pause");
    fireEvent.click(within(screen.getByRole("dialog", { name: "Pause monitoring" })).getByRole("button", { name: "Pause" }));
    await waitFor(() => expect(rowTitles()).not.toContain(title));
    const after = rows();
    const expected = after[Math.min(index, after.length - 1)]!;
    expect(document.activeElement).not.toBe(document.body);
    expect(expected.contains(document.activeElement)).toBe(true);
  });

  // Another person pauses the first page; the next poll takes its row away.
  it.each([
    ["on its title, the poll hands it on to the row that took its place", (row: HTMLElement) => titleOf(row).focus(), true],
    [
      "fallen to the page from its \"Check now\", which disabled itself, the poll leaves it there",
      async (row: HTMLElement) => {
        await userEvent.click(within(row).getByRole("button", { name: "Check now" }));
        await screen.findByText("1 queued, 0 skipped.");
      },
      false,
    ],
    [
      "fallen to the page from its title at a press on the page, the poll leaves it there",
      (row: HTMLElement) => {
        titleOf(row).focus();
        titleOf(row).blur();
      },
      false,
    ],
  ])("with the focus %s", async (_, leave, handedOn) => {
    const service = monitoringService(seed(), {
      "POST /v1/monitoring/actions": () => ({ status: 202, body: { queued: 1, skipped: 0 } }),
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    await leave(rowOf("Homepage"));
    service.state.pages = service.state.pages.map((p) => (p.id === "p1" ? { ...p, state: "paused", active: false } : p));
    await act(async () => vi.advanceTimersByTime(5000));
    await waitFor(() => expect(rowTitles()).not.toContain("Homepage"));
    await settle();
    expect(document.activeElement).toBe(handedOn ? titleOf(rowOf("Pricing")) : document.body);
  });

  it("leaves the focus in the search field when a search lists again a row whose prompt is open", async () => {
    monitoringService(seed());
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    await openMenuItem("Pricing", "Pause");
    const search = screen.getByRole("searchbox", { name: "Search pages or companies" });
    search.focus();
    fireEvent.change(search, { target: { value: "lumen" } });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.change(search, { target: { value: "" } });
    expect(await screen.findByRole("dialog", { name: "Pause monitoring" })).toBeTruthy();
    expect(document.activeElement).toBe(search);
  });

  it("offers an archived company's paused page Resume disabled, with its note", async () => {
    monitoringService([page({ id: "p9", url: "https://c.example/", state: "paused", active: false, companyArchived: true })]);
    render(<MonitoredPagesScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Paused 1" }));
    expect(within(rowOf("Homepage")).getByText("Company archived")).toBeTruthy();
    fireEvent.click(within(rowOf("Homepage")).getByRole("button", { name: "Actions for Homepage" }));
    const resume = screen.getByRole("menuitem", { name: "Resume" });
    expect(resume).toHaveProperty("disabled", true);
    expect(resume.getAttribute("title")).toBe("Company is archived");
  });

  it("opens one panel at a time: the title button toggles Capture History, the menu the geographic panel", async () => {
    monitoringService(seed(), {
      "GET /v1/monitoring/captures": () => ({ status: 200, body: { captures: [], countries: [], limit: 25, offset: 0, hasMore: false } }),
      "GET /v1/geographic-captures": () => ({ status: 200, body: { canManage: true, countries: [], jobs: [] } }),
    });
    render(<MonitoredPagesScreen />);
    await screen.findByText("Check all now");
    const title = within(rowOf("Homepage")).getByRole("button", { name: /^Homepage/ });
    fireEvent.click(title);
    expect(title.getAttribute("aria-expanded")).toBe("true");
    expect(await screen.findByText("No captures yet.")).toBeTruthy();
    await openMenuItem("Pricing", "Geographic Capture");
    expect(screen.queryByRole("region", { name: "Capture History" })).toBeNull();
    expect(await screen.findByText("No Geographic Captures for this page yet.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Close Geographic Capture" }));
    expect(screen.queryByRole("region", { name: "Geographic Capture" })).toBeNull();
  });
});

describe("an organisation switch", () => {
  it("drops the list and closes the open panel, then loads the new organisation's pages", async () => {
    const service = monitoringService(seed(), {
      "GET /v1/monitoring/captures": () => ({ status: 200, body: { captures: [], countries: [], limit: 25, offset: 0, hasMore: false } }),
    });
    const { OrganizationScopeContext } = await import("../../../lib/organizationScope");
    const view = (scope: string) => (
      <OrganizationScopeContext.Provider value={scope}>
        <MonitoredPagesScreen />
      </OrganizationScopeContext.Provider>
    );
    const { rerender } = render(view("signed-in"));
    await screen.findByText("Check all now");
    fireEvent.click(within(rowOf("Homepage")).getByRole("button", { name: /^Homepage/ }));
    await screen.findByText("No captures yet.");
    service.state.hold = true;
    rerender(view("organization-2"));
    expect(screen.getByText("Loading monitored pages…")).toBeTruthy();
    expect(screen.queryByText("No captures yet.")).toBeNull();
    await until(() => service.held.length > 0);
    service.held.at(-1)!.resolve({ status: 200, body: { canManage: true, pages: [page({ id: "o2", url: "https://other.example/" })] } });
    await waitFor(() => expect(rowTitles()).toEqual(["Homepage"]));
    expect(screen.getByText(/active · /).textContent).toBe("1 active · 0 paused · 0 archived");
  });
});
