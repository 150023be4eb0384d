import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { setApiTransport, type ApiRequestRecord } from "../../../lib/api";
import { CompanySessionCache } from "../api/sessionCache";
import { deferred, settle } from "../../../test/deferred";
import { fakeService, type ServiceReply } from "../../../test/fakeShell";
import { COMPANY_A, COMPANY_B, company } from "../test/fixtures";
import { CompaniesScreen } from "./CompaniesScreen";
import { CompanyScreen } from "./CompanyScreen";

type Reply = { status: number; body?: unknown };

function companyService(routes: Record<string, (request: ApiRequestRecord) => ServiceReply> = {}, canManage = true) {
  return fakeService({
    [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A), canManage } }),
    [`GET /v1/companies/${COMPANY_B}`]: () => ({ status: 200, body: { company: company(COMPANY_B), canManage } }),
    [`GET /v1/companies/${COMPANY_A}/domains`]: () => ({ status: 200, body: { domains: [] } }),
    [`GET /v1/companies/${COMPANY_B}/domains`]: () => ({ status: 200, body: { domains: [] } }),
    ...routes,
  });
}

function renderCompany(companyId = COMPANY_A) {
  const props = { onCompanies: vi.fn(), onOpenChange: vi.fn(), onOpenCompanyChanges: vi.fn() };
  const view = render(<CompanyScreen companyId={companyId} {...props} />);
  return { ...props, show: (id: string) => view.rerender(<CompanyScreen companyId={id} {...props} />) };
}

describe("CompaniesScreen", () => {
  it("keeps the active list on display until the archived list arrives, and puts a created company first", async () => {
    const archived = deferred<Reply>();
    const transport = fakeService({
      "GET /v1/companies": () => ({ status: 200, body: { companies: [company(COMPANY_A)] } }),
      "GET /v1/companies?archived=true": () => archived.promise,
      "POST /v1/companies": () => ({ status: 201, body: { company: company(COMPANY_B, { name: "New Co" }) } }),
    });
    const onOpenCompany = vi.fn();
    render(<CompaniesScreen onOpenCompany={onOpenCompany} />);
    expect(screen.getByText("Loading companies…")).toBeTruthy();
    await screen.findByText("Northwind");

    await userEvent.click(screen.getByRole("button", { name: "Archived" }));
    expect(screen.getByRole("button", { name: "Archived" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByText("Northwind")).toBeTruthy();
    await act(async () => archived.resolve({ status: 200, body: { companies: [] } }));
    await screen.findByText("No archived companies.");

    await userEvent.click(screen.getByRole("button", { name: "Add Company" }));
    await userEvent.type(screen.getByLabelText("Name"), "   New Co  ");
    await userEvent.click(within(screen.getByRole("button", { name: "Add Company" }).closest("form")!).getByRole("button", { name: "Add Company" }));
    await screen.findByText("New Co");
    const post = transport.mock.calls.map(([request]) => request).find((request) => request.method === "POST")!;
    expect(JSON.parse(post.body ?? "")).toEqual({ name: "New Co" });
    expect(screen.queryByLabelText("Name")).toBeNull();

    await userEvent.click(screen.getByText("New Co"));
    expect(onOpenCompany).toHaveBeenCalledWith(COMPANY_B);
    expect(screen.getByText("New Co").closest("a")?.getAttribute("href")).toBe(`/companies/${COMPANY_B}`);
  });

  it("an active list that answers after the switch to Archived is not shown", async () => {
    const active = deferred<Reply>();
    fakeService({
      "GET /v1/companies": () => active.promise,
      "GET /v1/companies?archived=true": () => ({ status: 200, body: { companies: [company(COMPANY_B, { archivedAt: "2026-02-01T00:00:00Z" })] } }),
    });
    render(<CompaniesScreen onOpenCompany={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "Archived" }));
    await screen.findByText("Lumen");
    await act(async () => {
      active.resolve({ status: 200, body: { companies: [company(COMPANY_A)] } });
      await settle();
    });
    expect(screen.queryByText("Northwind")).toBeNull();
    expect(screen.getByText("Lumen")).toBeTruthy();
  });

  it.each([
    ["only spaces", "   ", "Enter a company name.", 0],
    ["a name the service refuses", "Northwind", "A company with this name already exists.", 1],
  ])("the add form with %s shows its line and keeps the form open", async (_case, typed, line, posts) => {
    const transport = fakeService({
      "GET /v1/companies": () => ({ status: 200, body: { companies: [] } }),
      "POST /v1/companies": () => ({ status: 409, body: { error: "conflict", message: "A company with this name already exists." } }),
    });
    render(<CompaniesScreen onOpenCompany={() => {}} />);
    await screen.findByText("No companies yet.");
    await userEvent.click(screen.getByRole("button", { name: "Add Company" }));
    await userEvent.type(screen.getByLabelText("Name"), typed);
    await userEvent.keyboard("{Enter}");
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(transport.mock.calls.filter(([request]) => request.method === "POST")).toHaveLength(posts);
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("keeps a failed load with Try again while a company is added, and shows both once the service answers", async () => {
    let fail = true;
    const stored = [company(COMPANY_A)];
    fakeService({
      "GET /v1/companies": () => (fail ? { status: 503, body: { error: "down", message: "Service down." } } : { status: 200, body: { companies: stored } }),
      "POST /v1/companies": () => {
        stored.unshift(company(COMPANY_B, { name: "New Co" }));
        return { status: 201, body: { company: stored[0] } };
      },
    });
    render(<CompaniesScreen onOpenCompany={() => {}} />);
    expect((await screen.findByRole("alert")).textContent).toContain("Service down.");

    // One new company is not the workspace's list: the failure and its Try again stay.
    await userEvent.click(screen.getByRole("button", { name: "Add Company" }));
    await userEvent.type(screen.getByLabelText("Name"), "New Co{Enter}");
    await waitFor(() => expect(screen.queryByLabelText("Name")).toBeNull());
    expect(screen.getByRole("alert").textContent).toContain("Service down.");
    expect(screen.queryByText("New Co")).toBeNull();

    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByText("Northwind");
    expect([...document.querySelectorAll(".company-list strong")].map((name) => name.textContent)).toEqual(["New Co", "Northwind"]);
  });
});

describe("CompanyScreen", () => {
  it("shows a company seen before at once and keeps it quietly when its refresh fails", async () => {
    CompanySessionCache.companyById.set(COMPANY_A, company(COMPANY_A, { name: "Cached Northwind" }));
    companyService({ [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 500, body: { error: "x", message: "Broken." } }) });
    renderCompany();
    expect(screen.getByRole("heading", { name: "Cached Northwind" })).toBeTruthy();
    await screen.findByText("No websites are associated yet.");
    await act(settle);
    expect(screen.queryByText("Broken.")).toBeNull();
  });

  it("without a cached company shows the failure and loads again on Try again", async () => {
    let fail = true;
    companyService({
      [`GET /v1/companies/${COMPANY_A}`]: () =>
        fail ? { status: 200, body: { company: { name: "no id" } } } : { status: 200, body: { company: company(COMPANY_A) } },
    });
    renderCompany();
    expect(screen.getByText("Loading company…")).toBeTruthy();
    expect(await screen.findByText("The company could not be loaded.")).toBeTruthy();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByRole("heading", { name: "Northwind" });
    expect(CompanySessionCache.companyById.get(COMPANY_A)?.name).toBe("Northwind");
  });

  it.each([
    [true, null, ["Add Company", "Edit Company", "Archive Company"]],
    [true, "2026-02-01T00:00:00Z", ["Add Company", "Edit Company", "Restore Company"]],
    [false, null, ["Add Company", "Edit Company"]],
    [false, "2026-02-01T00:00:00Z", ["Add Company", "Edit Company"]],
  ])("with canManage %s and archivedAt %s offers %j", async (canManage, archivedAt, buttons) => {
    companyService({ [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A, { archivedAt }), canManage } }) });
    renderCompany();
    await screen.findByRole("heading", { name: "Northwind" });
    const actions = screen.getByRole("heading", { name: "Northwind" }).closest("header")!.querySelector(".page-head-actions")!;
    expect(within(actions as HTMLElement).getAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
    expect(screen.queryByText("This company is archived. Its pages stay paused until you resume them.") !== null).toBe(archivedAt !== null);
  });

  it("renames with the trimmed name, refuses only spaces, and keeps the answer in the cache", async () => {
    const transport = companyService({
      [`PATCH /v1/companies/${COMPANY_A}`]: (request) => ({
        status: 200,
        body: { company: company(COMPANY_A, { name: JSON.parse(request.body ?? "").name }) },
      }),
    });
    renderCompany();
    await screen.findByRole("heading", { name: "Northwind" });
    await userEvent.click(screen.getByRole("button", { name: "Edit Company" }));
    const field = screen.getByLabelText("Name") as HTMLInputElement;
    expect(field.value).toBe("Northwind");
    await userEvent.clear(field);
    await userEvent.type(field, "   ");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("alert").textContent).toBe("Enter a company name.");
    await userEvent.type(field, "Northwind Labs  ");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByRole("heading", { name: "Northwind Labs" });
    expect(screen.queryByLabelText("Name")).toBeNull();
    expect(transport.mock.calls.filter(([r]) => r.method === "PATCH").map(([r]) => JSON.parse(r.body ?? ""))).toEqual([{ name: "Northwind Labs" }]);
    expect(CompanySessionCache.companyById.get(COMPANY_A)?.name).toBe("Northwind Labs");
  });

  it("archives through the confirmation and then offers Restore", async () => {
    companyService({
      [`POST /v1/companies/${COMPANY_A}/archive`]: () => ({ status: 200, body: { company: company(COMPANY_A, { archivedAt: "2026-02-01T00:00:00Z" }) } }),
    });
    renderCompany();
    await screen.findByRole("heading", { name: "Northwind" });
    await userEvent.click(screen.getByRole("button", { name: "Archive Company" }));
    const dialog = screen.getByRole("dialog", { name: "Archive company" });
    expect(dialog.textContent).toContain("Archiving stops monitoring this company’s active pages.");
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Archive Company" }));
    await userEvent.click(within(dialog).getByRole("button", { name: "Archive Company" }));
    await screen.findByText("This company is archived. Its pages stay paused until you resume them.");
    expect(screen.queryByRole("dialog")).toBeNull();
    // The button that opened the prompt is gone: the one that took its place has the focus.
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Restore Company" }));
    expect(CompanySessionCache.companyById.get(COMPANY_A)?.archivedAt).toBe("2026-02-01T00:00:00Z");
  });

  it.each<[string, () => ServiceReply, string]>([
    ["the service's refusal", () => ({ status: 403, body: { error: "forbidden", message: "Only workspace administrators can do this." } }), "Only workspace administrators can do this."],
    ["an answer that does not fit", () => ({ status: 200, body: { company: { id: COMPANY_A } } }), "The company could not be restored."],
    ["an error body without its code", () => ({ status: 500, body: { message: "Traceback: db" } }), "The company could not be restored."],
  ])("a restore failing with %s keeps the company and the confirmation, with the line", async (_case, reply, line) => {
    const archivedAt = "2026-02-01T00:00:00Z";
    companyService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A, { archivedAt }), canManage: true } }),
      [`POST /v1/companies/${COMPANY_A}/restore`]: reply,
    });
    renderCompany();
    await userEvent.click(await screen.findByRole("button", { name: "Restore Company" }));
    await userEvent.click(within(screen.getByRole("dialog", { name: "Restore company" })).getByRole("button", { name: "Restore Company" }));
    expect((await screen.findByRole("alert")).textContent).toBe(line);
    expect(screen.getByRole("dialog", { name: "Restore company" })).toBeTruthy();
    expect(within(screen.getByRole("dialog")).getByRole("button", { name: "Restore Company" }).hasAttribute("disabled")).toBe(false);
    expect(screen.getByText("This company is archived. Its pages stay paused until you resume them.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["an archive", null, "Archive Company", "Archive company"],
    ["a restore", "2026-02-01T00:00:00Z", "Restore Company", "Restore company"],
  ])("%s the shell could not send shows the screen's own sentence and keeps the confirmation", async (_case, archivedAt, button, title) => {
    const transport = companyService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A, { archivedAt }), canManage: true } }),
    });
    // The shell rejects with its plain-text sentence when the request never reached the service.
    setApiTransport(async (request) => {
      if (request.method === "POST") throw "The connection was lost.";
      return transport(request);
    });
    renderCompany();
    await userEvent.click(await screen.findByRole("button", { name: button }));
    await userEvent.click(within(screen.getByRole("dialog", { name: title })).getByRole("button", { name: button }));
    expect((await screen.findByRole("alert")).textContent).toBe("The company could not be updated.");
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();
  });

  it.each([
    ["rename", `PATCH /v1/companies/${COMPANY_A}`],
    ["archive", `POST /v1/companies/${COMPANY_A}/archive`],
    ["restore", `POST /v1/companies/${COMPANY_A}/restore`],
  ])("a %s answered after moving to another company changes nothing shown for it", async (action, key) => {
    const late = deferred<Reply>();
    const first = company(COMPANY_A, { archivedAt: action === "restore" ? "2026-02-01T00:00:00Z" : null });
    companyService({ [key]: () => late.promise, [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: first, canManage: true } }) });
    const { show } = renderCompany();
    await screen.findByRole("heading", { name: "Northwind" });
    if (action === "rename") {
      await userEvent.click(screen.getByRole("button", { name: "Edit Company" }));
      await userEvent.type(screen.getByLabelText("Name"), " Labs");
      await userEvent.click(screen.getByRole("button", { name: "Save" }));
    } else {
      const label = action === "archive" ? "Archive Company" : "Restore Company";
      await userEvent.click(await screen.findByRole("button", { name: label }));
      await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: label }));
    }
    show(COMPANY_B);
    await screen.findByRole("heading", { name: "Lumen" });
    // Nothing opened for the first company survives the change.
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByLabelText("Name")).toBeNull();
    await act(async () => {
      late.resolve({ status: 200, body: { company: company(COMPANY_A, { name: "Northwind Labs", archivedAt: action === "restore" ? null : "2026-02-01T00:00:00Z" }) } });
      await settle();
    });
    expect(screen.getByRole("heading", { name: "Lumen" })).toBeTruthy();
    expect(screen.queryByText(/This company is archived/)).toBeNull();
    expect(screen.getByRole("button", { name: "Archive Company" })).toBeTruthy();
    // The answer still belongs to the first company.
    expect(CompanySessionCache.companyById.get(COMPANY_A)?.name).toBe("Northwind Labs");
    expect(CompanySessionCache.companyById.get(COMPANY_B)?.name).toBe("Lumen");
  });

  it("a company answer for the previous id that arrives late is not shown for the new one", async () => {
    const slow = deferred<Reply>();
    companyService({ [`GET /v1/companies/${COMPANY_A}`]: () => slow.promise });
    const { show } = renderCompany();
    expect(screen.getByText("Loading company…")).toBeTruthy();
    show(COMPANY_B);
    await screen.findByRole("heading", { name: "Lumen" });
    await act(async () => {
      slow.resolve({ status: 200, body: { company: company(COMPANY_A), canManage: true } });
      await settle();
    });
    expect(screen.getByRole("heading", { name: "Lumen" })).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Northwind" })).toBeNull());
  });

  it("the back link and Changes go through the callbacks", async () => {
    companyService();
    const props = renderCompany();
    await screen.findByRole("heading", { name: "Northwind" });
    await userEvent.click(screen.getByRole("link", { name: "Companies" }));
    expect(props.onCompanies).toHaveBeenCalledTimes(1);
    await userEvent.click(await screen.findByRole("button", { name: "Changes" }));
    expect(props.onOpenCompanyChanges).toHaveBeenCalledTimes(1);
  });
});

describe("forms that open in place of their action", () => {
  it.each<[string, () => void, string, string]>([
    ["Add Company on Companies", () => render(<CompaniesScreen onOpenCompany={vi.fn()} />), "Add Company", "Name"],
    ["Edit Company", () => renderCompany(), "Edit Company", "Name"],
    ["Add Website", () => renderCompany(), "Add Website", "Website"],
  ])("%s takes the focus into its field, answers Escape as Cancel and gives the focus back", async (_, show, action, field) => {
    companyService({ "GET /v1/companies": () => ({ status: 200, body: { companies: [company(COMPANY_A)] } }) });
    show();
    await userEvent.click(await screen.findByRole("button", { name: action }));
    expect(document.activeElement).toBe(screen.getByLabelText(field));
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByLabelText(field)).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: action }));
  });
});
