import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ApiRequestRecord } from "../../../lib/api";
import { deferred, settle } from "../../../test/deferred";
import { fakeService, type ServiceReply } from "../../../test/fakeShell";
import { WatchlistScreen } from "./WatchlistScreen";
import { WatchlistsScreen } from "./WatchlistsScreen";

type Reply = { status: number; body?: unknown };
const W1 = "00000000-0000-4000-8000-0000000000a1";
const W2 = "00000000-0000-4000-8000-0000000000a2";
const C1 = "00000000-0000-4000-8000-0000000000c1";
const C2 = "00000000-0000-4000-8000-0000000000c2";
const C3 = "00000000-0000-4000-8000-0000000000c3";
const NAMES: Record<string, string> = { [C1]: "Northwind", [C2]: "Lumen", [C3]: "acme" };

const watchlist = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  name: id === W1 ? "Pricing watch" : "New entrants",
  description: null,
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-02T00:00:00Z",
  ...fields,
});
const member = (companyId: string) => ({ companyId, name: NAMES[companyId], addedAt: "2026-01-03T00:00:00Z" });
const company = (id: string) => ({ id, name: NAMES[id], archivedAt: null, createdAt: "t", updatedAt: "t" });
const writes = (transport: ReturnType<typeof fakeService>) =>
  transport.mock.calls.map(([request]) => request).filter((request: ApiRequestRecord) => request.method !== "GET");

function watchlistService(routes: Record<string, (request: ApiRequestRecord) => ServiceReply> = {}, members = [member(C1)]) {
  return fakeService({
    [`GET /v1/watchlists/${W1}`]: () => ({ status: 200, body: { watchlist: watchlist(W1), members } }),
    [`GET /v1/watchlists/${W2}`]: () => ({ status: 200, body: { watchlist: watchlist(W2), members: [] } }),
    "GET /v1/companies": () => ({ status: 200, body: { companies: [company(C1), company(C2), company(C3)] } }),
    ...routes,
  });
}

function renderWatchlist(id = W1) {
  const props = { onWatchlists: vi.fn(), onOpenCompany: vi.fn(), onCompanies: vi.fn() };
  const view = render(<WatchlistScreen watchlistId={id} {...props} />);
  return { ...props, show: (next: string) => view.rerender(<WatchlistScreen watchlistId={next} {...props} />) };
}

describe("Watchlists screen", () => {
  it("lists the watchlists with their counts and descriptions", async () => {
    fakeService({
      "GET /v1/watchlists": () => ({
        status: 200,
        body: {
          watchlists: [
            { ...watchlist(W1, { description: "Pricing pages" }), memberCount: 1 },
            { ...watchlist(W2, { description: "" }), memberCount: 0 },
          ],
        },
      }),
    });
    const onOpenWatchlist = vi.fn();
    render(<WatchlistsScreen onOpenWatchlist={onOpenWatchlist} />);
    const first = (await screen.findByText("Pricing watch")).closest("a")!;
    expect(first.getAttribute("href")).toBe(`/watchlists/${W1}`);
    expect(within(first).getByText("Pricing pages")).toBeTruthy();
    expect(within(first).getByText("1 company")).toBeTruthy();
    const second = screen.getByText("New entrants").closest("a")!;
    expect(within(second).getByText("No companies")).toBeTruthy();
    expect(second.querySelector(".watchlist-description")).toBeNull();
    await userEvent.click(first);
    expect(onOpenWatchlist).toHaveBeenCalledWith(W1);
    expect(screen.getByRole("link", { name: "About watchlists" }).getAttribute("href")).toBe("/help/what-watchlists-are");
  });

  it("creates with the trimmed name and the description as typed, then opens the new watchlist", async () => {
    const transport = fakeService({
      "GET /v1/watchlists": () => ({ status: 200, body: { watchlists: [] } }),
      "POST /v1/watchlists": () => ({ status: 201, body: { watchlist: watchlist(W2) } }),
    });
    const onOpenWatchlist = vi.fn();
    render(<WatchlistsScreen onOpenWatchlist={onOpenWatchlist} />);
    await screen.findByText("No watchlists yet. Create one to group the companies you care about.");
    await userEvent.click(screen.getByRole("button", { name: "Create Watchlist" }));
    await userEvent.type(screen.getByLabelText("Name"), "   ");
    await userEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(screen.getByRole("alert").textContent).toBe("Enter a watchlist name.");
    expect(writes(transport)).toHaveLength(0);
    await userEvent.type(screen.getByLabelText("Name"), "New entrants ");
    await userEvent.type(screen.getByLabelText("Description"), " as typed ");
    await userEvent.click(screen.getByRole("button", { name: "Create" }));
    await screen.findByText("New entrants");
    expect(JSON.parse(writes(transport)[0]!.body ?? "")).toEqual({ name: "New entrants", description: " as typed " });
    expect(onOpenWatchlist).toHaveBeenCalledWith(W2);
    expect(screen.getByRole("button", { name: "Create Watchlist" })).toBeTruthy();
  });

  it.each<[string, Reply, string]>([
    ["the service's refusal", { status: 409, body: { error: "conflict", message: "A watchlist with this name already exists." } }, "A watchlist with this name already exists."],
    ["an answer that does not fit", { status: 201, body: { watchlist: { id: "w1" } } }, "The watchlist could not be created."],
  ])("a create failing with %s keeps the form and the list", async (_case, reply, line) => {
    fakeService({
      "GET /v1/watchlists": () => ({ status: 200, body: { watchlists: [{ ...watchlist(W1), memberCount: 2 }] } }),
      "POST /v1/watchlists": () => reply,
    });
    const onOpenWatchlist = vi.fn();
    render(<WatchlistsScreen onOpenWatchlist={onOpenWatchlist} />);
    await screen.findByText("2 companies");
    await userEvent.click(screen.getByRole("button", { name: "Create Watchlist" }));
    await userEvent.type(screen.getByLabelText("Name"), "Pricing watch");
    await userEvent.click(screen.getByRole("button", { name: "Create" }));
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(screen.getByRole("button", { name: "Create" }).hasAttribute("disabled")).toBe(false);
    expect(onOpenWatchlist).not.toHaveBeenCalled();
    expect(screen.getAllByRole("link").filter((a) => a.textContent?.includes("Pricing watch"))).toHaveLength(1);
  });
});

describe("Watchlist screen", () => {
  it("edits the name and description", async () => {
    const transport = watchlistService({
      [`PATCH /v1/watchlists/${W1}`]: (request) => ({
        status: 200,
        body: { watchlist: watchlist(W1, JSON.parse(request.body ?? "")) },
      }),
    });
    renderWatchlist();
    await userEvent.click(await screen.findByRole("button", { name: "Edit" }));
    const name = screen.getByLabelText("Name") as HTMLInputElement;
    expect(name.value).toBe("Pricing watch");
    await userEvent.clear(name);
    await userEvent.type(name, " Pricing moves ");
    await userEvent.type(screen.getByLabelText("Description"), "Who moves prices");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByRole("heading", { name: "Pricing moves" });
    expect(screen.getByText(/^Who moves prices · Updated/)).toBeTruthy();
    expect(JSON.parse(writes(transport)[0]!.body ?? "")).toEqual({ name: "Pricing moves", description: "Who moves prices" });
    expect(screen.getByRole("link", { name: "Northwind" })).toBeTruthy();
  });

  it.each<[string, string, Reply, string]>([
    ["a save", `PATCH /v1/watchlists/${W1}`, { status: 409, body: { error: "conflict", message: "A watchlist with this name already exists." } }, "A watchlist with this name already exists."],
    ["a save", `PATCH /v1/watchlists/${W1}`, { status: 200, body: { watchlist: { id: W1 } } }, "The watchlist could not be saved."],
    ["an add", `POST /v1/watchlists/${W1}/members`, { status: 404, body: { error: "not_found", message: "The company was not found." } }, "The company was not found."],
    ["an add", `POST /v1/watchlists/${W1}/members`, { status: 500 }, "The company could not be added."],
  ])("%s failing leaves the watchlist as it was and reports in its form", async (action, key, reply, line) => {
    watchlistService({ [key]: () => reply });
    renderWatchlist();
    await screen.findByRole("link", { name: "Northwind" });
    if (action === "a save") {
      await userEvent.click(screen.getByRole("button", { name: "Edit" }));
      await userEvent.type(screen.getByLabelText("Name"), " 2");
      await userEvent.click(screen.getByRole("button", { name: "Save" }));
    } else {
      await userEvent.click(screen.getByRole("button", { name: "Add Company" }));
      await userEvent.selectOptions(screen.getByLabelText("Company"), C2);
      await userEvent.click(screen.getByRole("button", { name: "Add" }));
    }
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(screen.getByRole("heading", { name: "Pricing watch" })).toBeTruthy();
    expect(screen.getAllByRole("button", { name: /^Remove / })).toHaveLength(1);
    expect(screen.getByRole("button", { name: action === "a save" ? "Save" : "Add" }).hasAttribute("disabled")).toBe(false);
  });

  it.each<[string, Reply, boolean]>([
    ["204", { status: 204 }, true],
    ["200", { status: 200, body: { deleted: true } }, false],
    ["a refusal", { status: 404, body: { error: "not_found", message: "The watchlist was not found." } }, false],
  ])("a delete answered %s", async (_case, reply, done) => {
    watchlistService({ [`DELETE /v1/watchlists/${W1}`]: () => reply });
    const props = renderWatchlist();
    await userEvent.click(await screen.findByRole("button", { name: "Delete" }));
    expect(screen.getByText("Delete this watchlist? The companies stay in this workspace.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Delete watchlist" }));
    await act(settle);
    expect(props.onWatchlists).toHaveBeenCalledTimes(done ? 1 : 0);
    if (!done) {
      expect(screen.getByRole("alert").textContent).toBe(
        reply.status === 404 ? "The watchlist was not found." : "The watchlist could not be deleted.",
      );
      expect(screen.getByRole("button", { name: "Delete watchlist" }).hasAttribute("disabled")).toBe(false);
    }
  });

  it("adds a company from the sorted choices and lists the members by name", async () => {
    watchlistService({
      [`POST /v1/watchlists/${W1}/members`]: (request) => ({ status: 201, body: { member: member(JSON.parse(request.body ?? "").companyId) } }),
    });
    renderWatchlist();
    await userEvent.click(await screen.findByRole("button", { name: "Add Company" }));
    const select = screen.getByLabelText("Company");
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["Choose a company", "acme", "Lumen"]);
    await userEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(screen.getByRole("alert").textContent).toBe("Choose a company.");
    await userEvent.selectOptions(select, C2);
    await userEvent.click(screen.getByRole("button", { name: "Add" }));
    await screen.findByRole("link", { name: "Lumen" });
    expect(screen.getAllByRole("button", { name: /^Remove / }).map((b) => b.getAttribute("aria-label"))).toEqual(["Remove Lumen", "Remove Northwind"]);
    expect(screen.queryByLabelText("Company")).toBeNull();
  });

  it("two removals each keep their own Removing… until their own answer", async () => {
    const first = deferred<Reply>();
    const second = deferred<Reply>();
    watchlistService(
      {
        [`DELETE /v1/watchlists/${W1}/members/${C1}`]: () => first.promise,
        [`DELETE /v1/watchlists/${W1}/members/${C2}`]: () => second.promise,
      },
      [member(C1), member(C2)],
    );
    renderWatchlist();
    await userEvent.click(await screen.findByRole("button", { name: "Remove Northwind" }));
    await userEvent.click(screen.getByRole("button", { name: "Remove Lumen" }));
    const removing = () => screen.getAllByRole("button", { name: /^Remove / }).map((b) => [b.textContent, b.hasAttribute("disabled")]);
    expect(removing()).toEqual([
      ["Removing…", true],
      ["Removing…", true],
    ]);
    await act(async () => second.resolve({ status: 500, body: { error: "x", message: "Lumen stays." } }));
    // The first removal is still on its way: its button stays disabled.
    expect(removing()).toEqual([
      ["Removing…", true],
      ["Remove", false],
    ]);
    expect(screen.getByRole("alert").textContent).toBe("Lumen stays.");
    await act(async () => first.resolve({ status: 204 }));
    expect(screen.queryByRole("link", { name: "Northwind" })).toBeNull();
    expect(removing()).toEqual([["Remove", false]]);
  });

  it.each([
    ["an empty workspace", [], [member(C1)], "No companies yet. Add a company before placing one here."],
    ["every company a member", [company(C1)], [member(C1)], "Every company in this workspace is already in this watchlist."],
  ])("with %s there is no Add Company", async (_case, companies, members, line) => {
    watchlistService({ "GET /v1/companies": () => ({ status: 200, body: { companies } }) }, members);
    const props = renderWatchlist();
    await screen.findByRole("link", { name: "Northwind" });
    expect(screen.getByText((_text, element) => element?.classList.contains("watchlist-note") === true).textContent).toBe(line);
    expect(screen.queryByRole("button", { name: "Add Company" })).toBeNull();
    if (companies.length === 0) {
      await userEvent.click(screen.getByRole("link", { name: "Add a company" }));
      expect(props.onCompanies).toHaveBeenCalled();
    }
  });

  it("a failed company list shows inside the section and the members still show", async () => {
    watchlistService({ "GET /v1/companies": () => ({ status: 503 }) });
    renderWatchlist();
    expect((await screen.findByRole("alert")).textContent).toBe("Companies could not be loaded.");
    expect(screen.getByRole("link", { name: "Northwind" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Add Company" })).toBeNull();
  });

  it("a failed load offers Try again, which loads the watchlist and the companies again", async () => {
    let fail = true;
    const transport = watchlistService({
      [`GET /v1/watchlists/${W1}`]: () =>
        fail ? { status: 200, body: { watchlist: watchlist(W1), members: [{ companyId: "c1", name: "x", addedAt: "t" }] } } : { status: 200, body: { watchlist: watchlist(W1), members: [] } },
    });
    renderWatchlist();
    expect(await screen.findByText("The watchlist could not be loaded.")).toBeTruthy();
    expect(screen.queryByRole("heading", { name: "Companies" })).toBeNull();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByText("No companies in this watchlist yet.");
    expect(transport.mock.calls.filter(([r]) => r.url.endsWith("/v1/companies"))).toHaveLength(2);
  });

  it.each([
    ["a rename", `PATCH /v1/watchlists/${W1}`, { watchlist: watchlist(W1, { name: "Renamed late" }) }],
    ["an add", `POST /v1/watchlists/${W1}/members`, { member: member(C2) }],
    ["a removal", `DELETE /v1/watchlists/${W1}/members/${C1}`, undefined],
  ])("%s answered after moving to another watchlist changes nothing shown for it", async (action, key, body) => {
    const late = deferred<Reply>();
    watchlistService({ [key]: () => late.promise });
    const { show } = renderWatchlist();
    await screen.findByRole("link", { name: "Northwind" });
    if (action === "a rename") {
      await userEvent.click(screen.getByRole("button", { name: "Edit" }));
      await userEvent.click(screen.getByRole("button", { name: "Save" }));
    } else if (action === "an add") {
      await userEvent.click(screen.getByRole("button", { name: "Add Company" }));
      await userEvent.selectOptions(screen.getByLabelText("Company"), C2);
      await userEvent.click(screen.getByRole("button", { name: "Add" }));
    } else {
      await userEvent.click(screen.getByRole("button", { name: "Remove Northwind" }));
    }
    show(W2);
    await screen.findByRole("heading", { name: "New entrants" });
    expect(screen.queryByLabelText("Name")).toBeNull();
    expect(screen.queryByLabelText("Company")).toBeNull();
    await act(async () => {
      late.resolve(body === undefined ? { status: 204 } : { status: 200, body });
      await settle();
    });
    expect(screen.getByRole("heading", { name: "New entrants" })).toBeTruthy();
    expect(screen.getByText("No companies in this watchlist yet.")).toBeTruthy();
    expect(screen.queryAllByRole("link", { name: /Lumen|Northwind/ })).toHaveLength(0);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("forms and confirmations that open in place of their action", () => {
  it.each<[string, () => void, string, () => HTMLElement]>([
    ["Create Watchlist", () => render(<WatchlistsScreen onOpenWatchlist={vi.fn()} />), "Create Watchlist", () => screen.getByLabelText("Name")],
    ["Edit", () => renderWatchlist(), "Edit", () => screen.getByLabelText("Name")],
    ["Delete", () => renderWatchlist(), "Delete", () => screen.getByRole("button", { name: "Delete watchlist" })],
    ["Add Company", () => renderWatchlist(), "Add Company", () => screen.getByRole("combobox", { name: "Company" })],
  ])("%s takes the focus, answers Escape as Cancel and gives the focus back", async (_, show, action, first) => {
    watchlistService({ "GET /v1/watchlists": () => ({ status: 200, body: { watchlists: [] } }) });
    show();
    await userEvent.click(await screen.findByRole("button", { name: action }));
    expect(document.activeElement).toBe(first());
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: action }));
  });

  it("a Delete confirmation waits on Escape while the watchlist is deleted", async () => {
    const answer = deferred<Reply>();
    watchlistService({ [`DELETE /v1/watchlists/${W1}`]: () => answer.promise });
    renderWatchlist();
    await userEvent.click(await screen.findByRole("button", { name: "Delete" }));
    await userEvent.keyboard("{Enter}{Escape}");
    expect(screen.getByRole("button", { name: "Deleting…" })).toBeTruthy();
    await act(async () => answer.resolve({ status: 500 }));
    expect(screen.getByRole("group", { name: "Delete watchlist" }).textContent).toContain("The watchlist could not be deleted.");
  });
});
