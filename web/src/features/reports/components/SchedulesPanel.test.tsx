import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { setApiTransport, type ApiRequestRecord } from "../../../lib/api";
import { fakeService } from "../../../test/fakeShell";
import type { ReportRun, ReportSchedule } from "../api/scheduleRecords";
import { COMPANY_A, companyRecord, report, run, schedule } from "../test/fixtures";
import { bringIntoView } from "../../../components/bringIntoView";
import { SchedulesPanel } from "./SchedulesPanel";

vi.mock("../../../components/bringIntoView", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../../components/bringIntoView")>()),
  bringIntoView: vi.fn(),
}));

const NEW_ID = "77777777-7777-4777-8777-777777777777";
const MEMBER = { id: "88888888-8888-4888-8888-888888888888", email: "ana@example.test" };

function world(options: { canManage?: boolean; schedules?: ReportSchedule[]; runs?: ReportRun[] } = {}) {
  const state = {
    schedules: options.schedules ?? [schedule()],
    runs: options.runs ?? [run()],
    failDelete: false,
    bodies: [] as unknown[],
  };
  const body = (request: ApiRequestRecord) => {
    const parsed: unknown = JSON.parse(request.body ?? "null");
    state.bodies.push(parsed);
    return parsed as Record<string, unknown>;
  };
  const idOf = (request: ApiRequestRecord) => new URL(request.url).pathname.split("/")[3]!;
  const transport = fakeService({
    "GET /v1/report-schedules": () => ({
      status: 200,
      body: { schedules: state.schedules, canManage: options.canManage ?? true, digestMembers: [MEMBER] },
    }),
    "GET /v1/report-runs": () => ({ status: 200, body: { runs: state.runs } }),
    [`GET /v1/report-runs/${run().id}`]: () => ({ status: 200, body: { ...state.runs[0]!, document: state.runs[0]!.documentAvailable ? report() : null } }),
    "POST /v1/report-schedules": (request) => {
      const created = schedule({ ...(body(request) as Partial<ReportSchedule>), id: NEW_ID });
      state.schedules = [...state.schedules, created];
      return { status: 201, body: created };
    },
    [`PATCH /v1/report-schedules/${schedule().id}`]: (request) => {
      const change = body(request);
      state.schedules = state.schedules.map((s) => (s.id === idOf(request) ? { ...s, ...change } : s));
      return { status: 200, body: state.schedules.find((s) => s.id === idOf(request)) };
    },
    [`DELETE /v1/report-schedules/${schedule().id}`]: (request) => {
      if (state.failDelete) return { status: 409, body: { error: "conflict", message: "Schedule is busy." } };
      state.schedules = state.schedules.filter((s) => s.id !== idOf(request));
      return { status: 204 };
    },
    [`PUT /v1/report-schedules/${schedule().id}/digest-opt-out`]: (request) => {
      const { optedOut } = body(request) as { optedOut: boolean };
      state.schedules = state.schedules.map((s) => ({ ...s, viewerOptedOut: optedOut }));
      return { status: 200, body: { optedOut } };
    },
  });
  return { state, transport };
}

const row = (name: string) => screen.getByText(name, { selector: ".scheduled-report-list strong" }).closest("li")!;

describe("SchedulesPanel", () => {
  it("creates a schedule with the form's value and lists it", async () => {
    const { state } = world();
    render(<SchedulesPanel companies={[companyRecord(COMPANY_A)]} onOpenChange={() => {}} search="" />);
    await screen.findByText("New schedule");
    const name = screen.getByRole("textbox", { name: "Name" });
    await userEvent.clear(name);
    await userEvent.type(name, " Daily ");
    await userEvent.click(screen.getByRole("checkbox", { name: "All companies" }));
    await userEvent.click(screen.getByRole("checkbox", { name: "Geographic Captures" }));
    await userEvent.click(screen.getByRole("checkbox", { name: "Send this report by email" }));
    expect(screen.getByRole("checkbox", { name: MEMBER.email })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Create schedule" }));
    expect(await screen.findByText("Schedule created.")).toBeTruthy();
    expect(state.bodies[0]).toEqual({
      name: " Daily ",
      frequency: "weekly",
      timeZone: Intl.DateTimeFormat().resolvedOptions().timeZone,
      companyIds: [COMPANY_A.id],
      sections: ["monitoring", "changes", "intelligence"],
      enabled: true,
      emailEnabled: true,
      emailMode: "meaningful",
      emailRecipientIds: null,
    });
    await screen.findByText(" Daily ", { selector: "strong", normalizer: (t) => t });
    expect((screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement).value).toBe("Weekly report");
  });

  it("unticking every section disables the submit button", async () => {
    world();
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    await screen.findByText("New schedule");
    for (const section of ["Monitoring activity", "Changes", "Intelligence", "Geographic Captures"]) {
      await userEvent.click(screen.getByRole("checkbox", { name: section }));
    }
    expect((screen.getByRole("button", { name: "Create schedule" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("edits, pauses, resumes and deletes; a failed delete keeps its error after a later pause", async () => {
    const { state } = world();
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    await screen.findByText("Weekly report", { selector: "strong" });
    await userEvent.click(within(row("Weekly report")).getByRole("button", { name: "Edit" }));
    expect(screen.getByText("Edit schedule")).toBeTruthy();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Frequency" }), "daily");
    await userEvent.click(screen.getByRole("button", { name: "Save schedule" }));
    expect(await screen.findByText("Schedule updated.")).toBeTruthy();
    expect(state.bodies.at(-1)).toMatchObject({ frequency: "daily", timeZone: "Europe/Paris" });
    expect(screen.getByText("New schedule")).toBeTruthy();

    await userEvent.click(within(row("Weekly report")).getByRole("button", { name: "Pause" }));
    expect(await screen.findByText("Schedule paused.")).toBeTruthy();
    expect(state.bodies.at(-1)).toEqual({ enabled: false });
    expect(within(row("Weekly report")).getByText(/Generation paused/)).toBeTruthy();

    state.failDelete = true;
    await userEvent.click(within(row("Weekly report")).getByRole("button", { name: "Delete" }));
    expect(await screen.findByText("Schedule is busy.")).toBeTruthy();
    expect(screen.queryByText("Schedule paused.")).toBeNull();
    await userEvent.click(within(row("Weekly report")).getByRole("button", { name: "Resume" }));
    expect(await screen.findByText("Schedule resumed.")).toBeTruthy();
    expect(screen.getByText("Schedule is busy.")).toBeTruthy();

    state.failDelete = false;
    await userEvent.click(within(row("Weekly report")).getByRole("button", { name: "Delete" }));
    expect(await screen.findByText("Schedule deleted. Generated reports are kept.")).toBeTruthy();
    expect(screen.getByText("No schedules yet.")).toBeTruthy();
    expect(screen.getByText("Week of Mar 3")).toBeTruthy();
  });

  // The editor stays in the page above the list; "Edit" opens it for one schedule.
  it.each([
    ["Cancel", "Monthly digest", "Cancel"],
    ["saving", "Weekly report", "Save schedule"],
  ])("Edit brings the editor into view with the focus in Name, and %s gives the focus back to that schedule's Edit", async (_, name, close) => {
    world({ schedules: [schedule(), schedule({ id: NEW_ID, name: "Monthly digest" })] });
    vi.mocked(bringIntoView).mockClear();
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    await screen.findByText(name, { selector: "strong" });
    const editor = screen.getByRole("form", { name: "New schedule" });
    expect(document.activeElement).toBe(document.body);
    expect(bringIntoView).not.toHaveBeenCalled();

    const edit = within(row(name)).getByRole("button", { name: "Edit" });
    await userEvent.click(edit);
    expect(screen.getByRole("form", { name: "Edit schedule" })).toBe(editor);
    expect(bringIntoView).toHaveBeenCalledWith(editor);
    expect(document.activeElement).toBe(within(editor).getByRole("textbox", { name: "Name" }));
    expect((document.activeElement as HTMLInputElement).value).toBe(name);

    await userEvent.click(within(editor).getByRole("button", { name: close }));
    await screen.findByRole("form", { name: "New schedule" });
    expect(document.activeElement).toBe(within(row(name)).getByRole("button", { name: "Edit" }));
  });

  it("a member without management rights sees the sentence and only the digest choice", async () => {
    world({ canManage: false });
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    expect(screen.getByText("An administrator can create and edit report schedules.")).toBeTruthy();
    const item = await waitFor(() => row("Weekly report"));
    expect(within(item).queryByRole("button", { name: "Edit" })).toBeNull();
    await userEvent.click(within(item).getByRole("button", { name: "Stop emailing me" }));
    expect(await screen.findByText("You opted out of this digest. Change notification emails are unchanged.")).toBeTruthy();
    expect(within(row("Weekly report")).getByText(/you opted out$/)).toBeTruthy();
    await userEvent.click(within(row("Weekly report")).getByRole("button", { name: "Resume my digest" }));
    expect(await screen.findByText("You will receive this digest again.")).toBeTruthy();
  });

  it("opens a generated report from the route's link and prints it alone", async () => {
    world();
    const targets: (string | undefined)[] = [];
    window.print = vi.fn(() => void targets.push(document.documentElement.dataset.printTarget));
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search={`?run=${run().id}`} />);

    expect(await screen.findByText("Week of Mar 3 · Completed")).toBeTruthy();
    expect(screen.getByText("Monitoring report")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByText("Monitoring report")).toBeNull();
    await userEvent.click(within(row("Week of Mar 3")).getByRole("button", { name: "Print" }));
    await waitFor(() => expect(targets).toEqual(["run"]));
    expect(screen.getByText("Monitoring report")).toBeTruthy();
    delete document.documentElement.dataset.printTarget;
  });

  it("shows the retention sentence for a completed report without content, with CSV and Print disabled", async () => {
    world({ runs: [run({ documentAvailable: false, digest: { pending: 0, accepted: 0, confirmed: 0, failed: 0, skipped: 3, quiet: true } })] });
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    await screen.findByText("Email not sent — no meaningful changes");
    const item = row("Week of Mar 3");
    expect((within(item).getByRole("button", { name: "CSV" }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(item).getByRole("button", { name: "Print" }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(item).getByText("3 changes · 4 findings · 5 geographic")).toBeTruthy();
    await userEvent.click(within(item).getByRole("button", { name: "Open" }));
    expect(
      await screen.findByText("Report content is outside the retention window. Summary metadata is kept for later digests."),
    ).toBeTruthy();
  });

  it.each([
    ["an unknown report", `?run=99999999-9999-4999-8999-999999999999`, "Generated report could not be loaded."],
    ["a report link that is no id", "?run=../../report-schedules", "This report is no longer available."],
  ])("a link to %s shows its sentence", async (_, search, sentence) => {
    const { transport } = world();
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search={search} />);
    expect(await screen.findByText(sentence)).toBeTruthy();
    expect(transport.mock.calls.every(([request]) => !request.url.includes(".."))).toBe(true);
  });

  it("leaves a digest at once from the route's link", async () => {
    const { state } = world();
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search={`?digest=unsubscribe&schedule=${schedule().id}`} />);
    expect(await screen.findByText("You will no longer receive this digest. Change notification emails are unchanged.")).toBeTruthy();
    expect(state.bodies).toEqual([{ optedOut: true }]);
    expect(within(row("Weekly report")).getByText(/you opted out$/)).toBeTruthy();
  });

  it("a digest link without a schedule does nothing", async () => {
    const { transport } = world();
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="?digest=unsubscribe" />);
    await screen.findByText("Weekly report", { selector: "strong" });
    expect(transport.mock.calls.some(([request]) => request.method !== "GET")).toBe(false);
  });

  it.each([
    ["the load", "/v1/report-schedules", null, "Scheduled reports could not be loaded."],
    ["Open", `/v1/report-runs/${run().id}`, "Open", "Report could not be opened."],
    ["Print", `/v1/report-runs/${run().id}`, "Print", "Report could not be printed."],
    ["CSV", `/v1/report-runs/${run().id}?format=csv`, "CSV", "CSV could not be downloaded."],
  ])("%s failing in the shell shows the panel's own sentence", async (_, failingPath, button, sentence) => {
    const { transport } = world();
    // The shell rejects with its plain-text sentence when a request never reached the service.
    setApiTransport(async (request) => {
      if (request.url.endsWith(failingPath)) throw "The request could not be sent.";
      return transport(request);
    });
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    if (button !== null) {
      await userEvent.click(within(await waitFor(() => row("Week of Mar 3"))).getByRole("button", { name: button }));
    }
    expect(await screen.findByText(sentence)).toBeTruthy();
  });

  it("a failed load shows the first failure's message", async () => {
    fakeService({
      "GET /v1/report-schedules": () => ({ status: 500 }),
      "GET /v1/report-runs": () => ({ status: 200, body: { runs: [] } }),
    });
    render(<SchedulesPanel companies={[]} onOpenChange={() => {}} search="" />);
    expect(await screen.findByText("Schedules could not be loaded.")).toBeTruthy();
  });
});
