import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ApiRequestRecord } from "../../../lib/api";
import { installPageBridge } from "../../../lib/shell";
import { OrganizationScopeContext } from "../../../lib/organizationScope";
import { deferred } from "../../../test/deferred";
import { fakeInvoke, fakeService, type ServiceAnswer, type ServiceReply } from "../../../test/fakeShell";
import { COMPANY_A, COMPANY_B, companyRecord, report } from "../test/fixtures";
import { ReportsScreen } from "./ReportsScreen";

const offset = () => new Date().getTimezoneOffset();
const pathOf = (request: ApiRequestRecord) => new URL(request.url).pathname + new URL(request.url).search;

function service(reports: (path: string) => ServiceReply = (path) => ({ status: 200, body: report({ periodLabel: path }) })) {
  return fakeService({
    "GET /v1/companies": () => ({ status: 200, body: { companies: [companyRecord(COMPANY_A), companyRecord(COMPANY_B)], canManage: true } }),
    "GET /v1/reports": (request) => reports(pathOf(request)),
    "GET /v1/report-schedules": () => ({ status: 200, body: { schedules: [], canManage: false, digestMembers: [] } }),
    "GET /v1/report-runs": () => ({ status: 200, body: { runs: [] } }),
  });
}

const reportCalls = (transport: ReturnType<typeof service>) =>
  transport.mock.calls.map(([request]) => pathOf(request)).filter((path) => path.startsWith("/v1/reports"));

afterEach(() => {
  delete document.documentElement.dataset.printTarget;
});

describe("ReportsScreen", () => {
  it("loads seven days, then thirty days of one company, then a custom range", async () => {
    const transport = service();
    render(<ReportsScreen search="" onOpenChange={() => {}} />);
    expect(screen.getByText("Loading report…")).toBeTruthy();
    await screen.findByText(`All companies · /v1/reports?offsetMinutes=${offset()}&preset=7`);
    expect((screen.getByRole("button", { name: "7 days" }) as HTMLButtonElement).getAttribute("aria-pressed")).toBe("true");

    await userEvent.click(screen.getByRole("button", { name: "30 days" }));
    await screen.findByText(`All companies · /v1/reports?offsetMinutes=${offset()}&preset=30`);
    await screen.findByRole("option", { name: "Lumen" });
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Company" }), COMPANY_B.id);
    await screen.findByText(new RegExp(`preset=30&companyId=${COMPANY_B.id}$`));

    await userEvent.click(screen.getByRole("button", { name: "Custom" }));
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "2025-03-01" } });
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "2025-03-01" } });
    await screen.findByText(new RegExp(`from=2025-03-01&to=2025-03-01&companyId=${COMPANY_B.id}$`));
    expect(reportCalls(transport).at(-1)).toBe(`/v1/reports?offsetMinutes=${offset()}&from=2025-03-01&to=2025-03-01&companyId=${COMPANY_B.id}`);
    const reportRequest = transport.mock.calls.map(([request]) => request).find((request) => request.url.includes("/v1/reports?"))!;
    expect(reportRequest.headers).toContainEqual(["accept", "application/json"]);
  });

  it("an invalid range shows the alert, sends nothing, keeps the report and exports nothing", async () => {
    installPageBridge();
    const transport = service();
    const invoke = fakeInvoke({ save_download: () => "/home/u/Downloads/quorvane-report.csv" });
    render(<ReportsScreen search="" onOpenChange={() => {}} />);
    await screen.findByText(/preset=7$/);
    await userEvent.click(screen.getByRole("button", { name: "Custom" }));
    await screen.findByText(/&to=/);
    const before = reportCalls(transport).length;
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "2099-01-02" } });
    expect(screen.getByRole("alert").textContent).toBe("The start date is after the end date.");
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "" } });
    expect(screen.getByText("The start date is after the end date.")).toBeTruthy();
    expect(screen.getByText(/&to=/)).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    expect(reportCalls(transport)).toHaveLength(before);
    expect(invoke).not.toHaveBeenCalled();
  });

  it("exports the report that is shown, and shows an export failure", async () => {
    installPageBridge();
    let fail = false;
    const transport = service((path) =>
      path.endsWith("format=csv")
        ? fail
          ? { status: 500, body: { error: "x", message: "Export broke." } }
          : { status: 200, bytes: new TextEncoder().encode("a,b\r\n"), contentType: "text/csv" }
        : path.includes("preset=30")
          ? { status: 503, body: { error: "down", message: "Reports are down." } }
          : { status: 200, body: report({ periodLabel: path }) },
    );
    const invoke = fakeInvoke({ save_download: () => "/home/u/Downloads/quorvane-report.csv" });
    render(<ReportsScreen search="" onOpenChange={() => {}} />);
    await screen.findByText(/preset=7$/);
    await userEvent.click(screen.getByRole("button", { name: "30 days" }));
    await screen.findByText("Reports are down.");
    expect(screen.getByText(/preset=7$/)).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    await waitFor(() => expect(invoke).toHaveBeenCalledWith("save_download", { filename: "quorvane-report.csv", bodyBase64: "YSxiDQo=" }));
    expect(reportCalls(transport).at(-1)).toBe(`/v1/reports?offsetMinutes=${offset()}&preset=7&format=csv`);

    fail = true;
    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    expect(await screen.findByText("Export broke.")).toBeTruthy();
  });

  it("prints the period report through the web view's print", async () => {
    service();
    const targets: (string | undefined)[] = [];
    const print = vi.fn(() => void targets.push(document.documentElement.dataset.printTarget));
    window.print = print;
    render(<ReportsScreen search="" onOpenChange={() => {}} />);
    expect((screen.getByRole("button", { name: "Print" }) as HTMLButtonElement).disabled).toBe(true);
    await screen.findByText(/preset=7$/);
    await userEvent.click(screen.getByRole("button", { name: "Print" }));
    expect(targets).toEqual(["report"]);
    window.dispatchEvent(new Event("afterprint"));
    expect(document.documentElement.dataset.printTarget).toBeUndefined();
  });

  it("an organization switch drops the report and the company choice, keeps the preset, and loads again", async () => {
    const transport = service();
    const view = render(
      <OrganizationScopeContext.Provider value="signed-in">
        <ReportsScreen search="" onOpenChange={() => {}} />
      </OrganizationScopeContext.Provider>,
    );
    await screen.findByRole("option", { name: "Lumen" });
    await userEvent.click(screen.getByRole("button", { name: "90 days" }));
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Company" }), COMPANY_A.id);
    await screen.findByText(new RegExp(`companyId=${COMPANY_A.id}$`));
    const calls = reportCalls(transport).length;
    view.rerender(
      <OrganizationScopeContext.Provider value="organization-1">
        <ReportsScreen search="" onOpenChange={() => {}} />
      </OrganizationScopeContext.Provider>,
    );
    expect(screen.getByText("Loading report…")).toBeTruthy();
    await screen.findByText(/preset=90$/);
    expect(reportCalls(transport).slice(calls)).toEqual([`/v1/reports?offsetMinutes=${offset()}&preset=90`]);
    expect((screen.getByRole("combobox", { name: "Company" }) as HTMLSelectElement).value).toBe("");
  });

  it("ignores the late answer of a load that a newer choice replaced", async () => {
    const first = deferred<ServiceAnswer>();
    service((path) => (path.endsWith("preset=7") ? first.promise : { status: 200, body: report({ periodLabel: path }) }));
    render(<ReportsScreen search="" onOpenChange={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "30 days" }));
    await screen.findByText(/preset=30$/);
    first.resolve({ status: 200, body: report({ periodLabel: "the stale week" }) });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText(/the stale week/)).toBeNull();
    expect(screen.getByText(/preset=30$/)).toBeTruthy();
  });
});
