import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiRequestRecord } from "../../../lib/api";
import { fakeService, type ServiceReply } from "../../../test/fakeShell";
import { fakeIntervals, until, visibleDocument } from "../../monitoring/test/service";
import type { GeographicCaptureJob, GeographicSchedule } from "../api/geographic";
import { GeographicCapturePanel } from "./GeographicCapturePanel";

const MONITOR = { id: "m1", url: "https://northwind.example/pricing", active: true };

function job(fields: Partial<GeographicCaptureJob>): GeographicCaptureJob {
  return {
    id: "j1",
    monitorId: "m1",
    url: MONITOR.url,
    country: "FR",
    status: "completed",
    message: null,
    capturedAt: "2026-12-01T10:00:00Z",
    observedCountry: "FR",
    evidenceAvailable: true,
    ...fields,
  };
}

function schedule(fields: Partial<GeographicSchedule>): GeographicSchedule {
  return {
    id: "s-fr",
    monitorId: "m1",
    country: "FR",
    intervalMs: 43200000,
    enabled: true,
    nextRunAt: "2026-12-02T10:00:00Z",
    lastEnqueuedAt: null,
    lastCompletedAt: null,
    ...fields,
  };
}

function geoService(routes: Record<string, (request: ApiRequestRecord) => ServiceReply> = {}) {
  const state = {
    canManage: true,
    countries: [
      { code: "DE", name: "Germany" },
      { code: "FR", name: "France" },
      { code: "GB", name: "United Kingdom" },
    ],
    schedules: [schedule({}), schedule({ id: "s-gb", country: "GB", intervalMs: 5400000, enabled: false, nextRunAt: null })],
    jobs: [job({}), job({ id: "j2", country: "DE", status: "failed", message: "Unreachable.", capturedAt: null, evidenceAvailable: false, trigger: "manual" })],
    readFails: false,
  };
  const transport = fakeService({
    "GET /v1/geographic-captures": () => {
      if (state.readFails) return { status: 500, body: { error: "x", message: "Internal." } };
      const { readFails: _, ...body } = state;
      return { status: 200, body };
    },
    ...routes,
  });
  const sent = (method: string) =>
    transport.mock.calls.filter(([r]) => r.method === method).map(([r]) => ({ url: r.url, body: r.body ? JSON.parse(r.body) : null }));
  return { state, transport, sent };
}

beforeEach(() => {
  visibleDocument();
  fakeIntervals();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("GeographicCapturePanel", () => {
  it("lists schedules and jobs with their labels", async () => {
    geoService();
    render(<GeographicCapturePanel monitor={MONITOR} />);
    expect(screen.getByText("Loading locations and captures…")).toBeTruthy();
    const schedules = (await screen.findByText("Scheduled monitoring")).parentElement!.querySelector(".geographic-schedules")!;
    const [fr, gb] = within(schedules as HTMLElement).getAllByRole("listitem");
    expect(fr!.textContent).toMatch(/^France · Every 12 hours · EnabledNext check .+PauseRemove$/);
    expect(gb!.textContent).toBe("United Kingdom · Every 1.5 hours · PausedResumeRemove");
    const results = document.querySelector(".geographic-results")!;
    const [done, failed] = within(results as HTMLElement).getAllByRole("listitem");
    expect(within(done!).getAllByRole("button").map((b) => b.textContent)).toEqual(["Screenshot", "Rendered text", "HTML source", "Extraction"]);
    expect(failed!.textContent).toContain("Germany · failed · On demandUnreachable.");
    expect(within(failed!).getByRole("button", { name: "Retry DE" })).toBeTruthy();
    expect(screen.getByRole("option", { name: "France (configured)" })).toBeTruthy();
  });

  it("updates a paused schedule with its own interval and leaves it paused", async () => {
    const service = geoService({ "PUT /v1/geographic-schedules": () => ({ status: 200, body: { schedule: {} } }) });
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    expect(screen.getByRole("button", { name: "Add schedule" })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Country"), { target: { value: "GB" } });
    expect((screen.getByLabelText("Interval") as HTMLSelectElement).selectedOptions[0]!.textContent).toBe("Every 1.5 hours");
    fireEvent.click(screen.getByRole("button", { name: "Update schedule" }));
    expect((await screen.findByRole("status")).textContent).toBe("Scheduled geographic monitoring saved.");
    expect(service.sent("PUT")[0]!.body).toEqual({ monitorId: "m1", country: "GB", intervalMs: 5400000, enabled: false });
  });

  it("adds a schedule at 12 hours unless another interval is chosen", async () => {
    const service = geoService({ "PUT /v1/geographic-schedules": () => ({ status: 200, body: {} }) });
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    fireEvent.change(screen.getByLabelText("Interval"), { target: { value: "3600000" } });
    fireEvent.click(screen.getByRole("button", { name: "Add schedule" }));
    await screen.findByRole("status");
    expect(service.sent("PUT")[0]!.body).toEqual({ monitorId: "m1", country: "DE", intervalMs: 3600000, enabled: true });
  });

  it.each([
    ["Pause", "s-fr", { monitorId: "m1", country: "FR", intervalMs: 43200000, enabled: false }, "Schedule paused."],
    ["Resume", "s-gb", { monitorId: "m1", country: "GB", intervalMs: 5400000, enabled: true }, "Schedule resumed."],
  ])("%s keeps the schedule's own interval", async (button, _, body, status) => {
    const service = geoService({ "PUT /v1/geographic-schedules": () => ({ status: 200, body: {} }) });
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect((await screen.findByRole("status")).textContent).toBe(status);
    expect(service.sent("PUT")[0]!.body).toEqual(body);
  });

  it("counts a removal answered 204 without a body as done, and reloads at once", async () => {
    const service = geoService({ "DELETE /v1/geographic-schedules/s-fr": () => ({ status: 204 }) });
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    fireEvent.click(screen.getAllByRole("button", { name: "Remove" })[0]!);
    expect((await screen.findByRole("status")).textContent).toBe("Geographic schedule removed. Historical evidence is kept.");
    expect(service.sent("DELETE")[0]!.url).toBe("https://api.example.test/v1/geographic-schedules/s-fr?monitorId=m1");
    await until(() => service.sent("GET").length === 2);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["the service's message", { status: 409, body: { message: "A capture from France is already queued." } }, "A capture from France is already queued."],
    ["no message", { status: 500, body: { message: null } }, "Geographic Capture could not be queued."],
  ])("a refused capture shows %s", async (_, reply, sentence) => {
    geoService({ "POST /v1/geographic-captures": () => reply });
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    fireEvent.click(screen.getByRole("button", { name: "Capture from selected country" }));
    expect((await screen.findByRole("alert")).textContent).toBe(sentence);
  });

  it("queues a capture that completes through the next polls", async () => {
    const service = geoService({
      "POST /v1/geographic-captures": () => {
        service.state.jobs = [job({ id: "j3", country: "DE", status: "queued", capturedAt: null, evidenceAvailable: false }), ...service.state.jobs];
        return { status: 202, body: { message: "Capture from Germany queued." } };
      },
    });
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    const button = screen.getByRole("button", { name: "Capture from selected country" });
    fireEvent.click(button);
    expect((await screen.findByRole("status")).textContent).toBe("Capture from Germany queued.");
    await waitFor(() => expect(screen.getByRole("button", { name: "Capture from selected country" })).toHaveProperty("disabled", true));
    // Another country may be captured meanwhile.
    fireEvent.change(screen.getByLabelText("Capture from"), { target: { value: "FR" } });
    expect(screen.getByRole("button", { name: "Capture from selected country" })).toHaveProperty("disabled", false);

    service.state.jobs = [job({ id: "j3", country: "DE", observedCountry: "DE" }), ...service.state.jobs.slice(1)];
    await act(async () => vi.advanceTimersByTime(5000));
    const results = document.querySelector(".geographic-results") as HTMLElement;
    await waitFor(() => expect(within(results).getAllByRole("listitem")[0]!.textContent).toContain("Germany · completed"));
    expect(within(within(results).getAllByRole("listitem")[0]!).getByRole("button", { name: "Rendered text" })).toBeTruthy();
  });

  it("keeps the last answer under the read's own sentence when a load fails", async () => {
    const service = geoService();
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    service.state.readFails = true;
    await act(async () => vi.advanceTimersByTime(5000));
    expect((await screen.findByRole("alert")).textContent).toBe("Geographic Capture could not be loaded. Refresh to try again.");
    expect(screen.getByText("Scheduled monitoring")).toBeTruthy();
  });

  it("offers a paused monitor no schedule buttons, form or capture, but keeps its evidence", async () => {
    geoService();
    render(<GeographicCapturePanel monitor={{ ...MONITOR, active: false }} />);
    await screen.findByText("Scheduled monitoring");
    expect(screen.queryByRole("button", { name: "Pause" })).toBeNull();
    expect(screen.queryByRole("button", { name: /schedule/ })).toBeNull();
    expect(screen.queryByRole("button", { name: /Retry/ })).toBeNull();
    expect(screen.getByRole("button", { name: "Capture from selected country" })).toHaveProperty("disabled", true);
    expect(screen.getByText(/^Monitoring is paused or ended\./)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Rendered text" })).toBeTruthy();
  });

  it("moves a choice to the first offered country when its own is no longer offered", async () => {
    const service = geoService();
    render(<GeographicCapturePanel monitor={MONITOR} />);
    await screen.findByText("Scheduled monitoring");
    fireEvent.change(screen.getByLabelText("Capture from"), { target: { value: "GB" } });
    service.state.countries = service.state.countries.filter((c) => c.code !== "GB");
    await act(async () => vi.advanceTimersByTime(5000));
    await waitFor(() => expect(screen.getByLabelText("Capture from")).toHaveProperty("value", "DE"));
    service.state.countries = [];
    await act(async () => vi.advanceTimersByTime(5000));
    await screen.findByText("Capture locations are temporarily unavailable.");
    expect(screen.getByRole("button", { name: "Capture from selected country" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Add schedule" })).toHaveProperty("disabled", true);
  });
});

it("shows the loading line, not the previous monitor's data, when opened for another monitor", async () => {
  const service = geoService();
  const { rerender } = render(<GeographicCapturePanel monitor={MONITOR} />);
  await screen.findByText("Scheduled monitoring");
  service.state.jobs = [];
  rerender(<GeographicCapturePanel monitor={{ ...MONITOR, id: "m2" }} />);
  expect(screen.getByText("Loading locations and captures…")).toBeTruthy();
  expect(screen.queryByText("Scheduled monitoring")).toBeNull();
  expect(await screen.findByText("No Geographic Captures for this page yet.")).toBeTruthy();
  expect(service.sent("GET").at(-1)!.url).toBe("https://api.example.test/v1/geographic-captures?monitorId=m2");
});
