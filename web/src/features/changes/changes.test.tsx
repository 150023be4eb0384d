import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiRequestRecord } from "../../lib/api";
import { installPageBridge } from "../../lib/shell";
import { parseRoute } from "../../lib/inPageRoutes";
import {
  AFTER_OBS,
  BEFORE_OBS,
  CHANGE_A,
  CHANGE_B,
  changeDetail,
  changeSummary,
  COMPANY,
  intelligenceEvent,
} from "../../test/changeRecords";
import { deferred, settle } from "../../test/deferred";
import { fakeInvoke, fakeService, type ServiceAnswer } from "../../test/fakeShell";
import { changeRoute, companyRoute } from "./navigation";
import Section from "./section";

const PNG = { status: 200, bytes: new Uint8Array([0x89, 0x50, 0x4e, 0x47]), contentType: "image/png" } as const;
const shot = (id: string) => `GET /v1/observations/${id}/artifacts/screenshot`;

let tracked: string[];
let revoked: string[];

beforeEach(() => {
  installPageBridge();
  tracked = [];
  window.orvelline = { track: (_type, properties) => tracked.push(properties.event_id) };
  revoked = [];
  let next = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:test/${(next += 1)}`);
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
});

function show(path: string) {
  const navigate = vi.fn();
  const view = render(<Section route={parseRoute(path)} path={path} search="" navigate={navigate} />);
  const rerender = (next: string) => view.rerender(<Section route={parseRoute(next)} path={next} search="" navigate={navigate} />);
  return { navigate, view, rerender };
}

const requestedPaths = (transport: { mock: { calls: [ApiRequestRecord][] } }) =>
  transport.mock.calls.map(([request]) => new URL(request.url).pathname + new URL(request.url).search);

describe("ids before routes", () => {
  it.each([
    [CHANGE_A, `/changes/${CHANGE_A}`, `/companies/${CHANGE_A}`],
    [CHANGE_A.toUpperCase(), `/changes/${CHANGE_A.toUpperCase()}`, `/companies/${CHANGE_A.toUpperCase()}`],
    ["../settings", null, null],
    [`${CHANGE_A}/x`, null, null],
    ["", null, null],
    [42, null, null],
  ])("%j", (id, change, company) => {
    expect(changeRoute(id)).toBe(change);
    expect(companyRoute(id)).toBe(company);
  });
});

describe("Changes screen", () => {
  it("loads with the remembered page size, lists rows, and reloads when the size changes", async () => {
    window.localStorage.setItem("quorvane.page-size.workspace-changes", "10");
    const geo = changeSummary({ id: CHANGE_B, country: "DE", facets: ["final_url", "text"] });
    const transport = fakeService({
      "GET /v1/changes?limit=10": () => ({ status: 200, body: { changes: [changeSummary(), geo], limit: 2 } }),
      "GET /v1/changes?limit=50": () => ({ status: 200, body: { changes: [changeSummary()], limit: 50 } }),
    });
    const { navigate } = show("/changes");
    expect(screen.getByText("Loading changes…")).toBeTruthy();
    const rows = await screen.findAllByRole("button", { name: /Northwind Analytics/ });
    expect(rows).toHaveLength(2);
    expect(within(rows[1]!).getByText("From DE · Text changed · Final URL changed")).toBeTruthy();
    expect(screen.getByText("Showing the 2 most recent changes.")).toBeTruthy();

    fireEvent.click(rows[1]!);
    expect(navigate).toHaveBeenCalledWith(`/changes/${CHANGE_B}`);

    fireEvent.change(screen.getByRole("combobox", { name: "Items per page" }), { target: { value: "50" } });
    await waitFor(() => expect(screen.queryByText(/Showing the/)).toBeNull());
    expect(window.localStorage.getItem("quorvane.page-size.workspace-changes")).toBe("50");
    expect(requestedPaths(transport)).toEqual(["/v1/changes?limit=10", "/v1/changes?limit=50"]);
  });

  it("shows a failed load with Try again, and nothing else of the list", async () => {
    let calls = 0;
    fakeService({
      "GET /v1/changes": () =>
        (calls += 1) === 1
          ? { status: 503, body: { error: "busy", message: "The service is unavailable." } }
          : { status: 200, body: { changes: [], limit: 20 } },
    });
    show("/changes");
    expect(await screen.findByText("The service is unavailable.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("No retained changes yet.")).toBeTruthy();
  });

  it("exports CSV through the shell, and shows a failed export beside the buttons", async () => {
    const csv = new TextEncoder().encode("id,createdAt\r\n");
    let exportFails = false;
    fakeService({
      "GET /v1/changes": () => ({ status: 200, body: { changes: [], limit: 20 } }),
      "GET /v1/changes/export": (): ServiceAnswer =>
        exportFails
          ? { status: 500, body: { error: "export_failed", message: "The export could not be built." } }
          : { status: 200, bytes: csv, contentType: "text/csv" },
    });
    const invoke = fakeInvoke({ save_download: () => "/home/u/Downloads/quorvane-changes.csv" });
    show("/changes");
    await screen.findByText("No retained changes yet.");
    fireEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    await waitFor(() =>
      expect(invoke).toHaveBeenCalledWith("save_download", { filename: "quorvane-changes.csv", bodyBase64: btoa("id,createdAt\r\n") }),
    );
    exportFails = true;
    fireEvent.click(screen.getByRole("button", { name: "Export JSON" }));
    expect((await screen.findByRole("alert")).textContent).toBe("The export could not be built.");
    expect(tracked).toEqual([]);
  });
});

function detailRoutes(detail = changeDetail(), extra: Record<string, () => ServiceAnswer | Promise<ServiceAnswer>> = {}) {
  return fakeService({
    [`GET /v1/changes/${detail.id}`]: () => ({ status: 200, body: { change: detail } }),
    [shot(BEFORE_OBS)]: () => PNG,
    [shot(AFTER_OBS)]: () => PNG,
    ...extra,
  });
}

describe("Change detail", () => {
  it("shows the facts, the diff, both screenshots, evidence, structured changes and the analysis", async () => {
    const detail = changeDetail({
      facets: ["final_url", "http_status", "text"],
      country: "FR",
      factualPayload: {
        ...changeDetail().factualPayload,
        http_status: { before: 200, after: 404 },
        final_url: { before: "https://a.example/", after: "https://b.example/" },
      },
      after: { ...changeDetail().after, httpStatus: 404 },
      structuredChanges: {
        algorithmVersion: "1",
        bounded: true,
        facts: [{ kind: "navigation", change: "destination_changed", before: "Docs", after: "Docs", beforeHref: null, afterHref: "/docs" }],
      },
    });
    detailRoutes(detail);
    const { navigate } = show(`/changes/${CHANGE_A}`);
    expect(screen.getByText("Loading change…")).toBeTruthy();
    await screen.findByText("https://northwind.example/pricing");

    expect(screen.getByText("Geographic capture from FR")).toBeTruthy();
    expect(screen.getAllByRole("listitem").slice(0, 3).map((item) => item.textContent)).toEqual([
      "Text changed",
      "HTTP 200 → 404",
      "Final URL changed",
    ]);
    expect(screen.getByText("HTTP status changed from 200 to 404.")).toBeTruthy();
    expect(screen.getByText("Final URL changed from https://a.example/ to https://b.example/.")).toBeTruthy();

    const diff = screen.getByRole("region", { name: "Stored text diff" });
    expect([...diff.querySelectorAll(".diff-line")].map((line) => line.className)).toEqual([
      "diff-line diff-meta",
      "diff-line diff-meta",
      "diff-line diff-meta",
      "diff-line diff-remove",
      "diff-line diff-add",
    ]);
    expect(within(diff).queryByText("Diff truncated")).toBeNull();

    const structured = screen.getByRole("region", { name: "Structured changes" });
    expect(within(structured).getByText("“Docs” “” → /docs")).toBeTruthy();
    expect(within(structured).getByText("Additional structured changes were omitted.")).toBeTruthy();

    const shots = screen.getByRole("region", { name: "Before and after screenshots" });
    const images = await within(shots).findAllByRole("img");
    expect(images.map((image) => image.getAttribute("alt"))).toEqual([
      "Before screenshot of https://northwind.example/pricing",
      "After screenshot of https://northwind.example/pricing",
    ]);
    images.forEach((image) => fireEvent.load(image));

    const evidence = screen.getByRole("region", { name: "Download evidence" });
    expect(within(evidence).getAllByRole("button", { name: "Screenshot" })).toHaveLength(2);

    const analysis = screen.getByRole("region", { name: "Intelligence" });
    expect(within(analysis).getByText("Analysis complete.")).toBeTruthy();
    expect(within(analysis).getByText("Prices went up")).toBeTruthy();

    expect(tracked).toEqual([
      `change_viewed:${CHANGE_A}`,
      `intelligence_viewed:${CHANGE_A}`,
      `evidence_viewed:${BEFORE_OBS}`,
      `evidence_viewed:${AFTER_OBS}`,
    ]);

    fireEvent.click(screen.getByRole("button", { name: COMPANY.name }));
    fireEvent.click(screen.getByRole("button", { name: "Changes" }));
    expect(navigate.mock.calls).toEqual([[`/companies/${COMPANY.id}`], ["/changes"]]);
  });

  it("a failed screenshot affects only its own figure", async () => {
    detailRoutes(changeDetail(), { [shot(BEFORE_OBS)]: () => ({ status: 404, body: { error: "not_found", message: "Gone." } }) });
    show(`/changes/${CHANGE_A}`);
    const shots = await screen.findByRole("region", { name: "Before and after screenshots" });
    expect(await within(shots).findByText("The screenshot could not be loaded.")).toBeTruthy();
    const after = await within(shots).findByRole("img");
    expect(after.getAttribute("alt")).toMatch(/^After/);
    fireEvent.error(after);
    expect(within(shots).getAllByText("The screenshot could not be loaded.")).toHaveLength(2);
  });

  it("shows no structured section for null or empty structured changes", async () => {
    detailRoutes(changeDetail({ structuredChanges: { algorithmVersion: "1", bounded: true, facts: [] } }));
    show(`/changes/${CHANGE_A}`);
    await screen.findByRole("region", { name: "Stored text diff" });
    expect(screen.queryByRole("region", { name: "Structured changes" })).toBeNull();
  });

  it("revokes the screenshots' object URLs when the screen goes away", async () => {
    detailRoutes();
    const { view } = show(`/changes/${CHANGE_A}`);
    const shots = await screen.findByRole("region", { name: "Before and after screenshots" });
    await waitFor(() => expect(within(shots).getAllByRole("img")).toHaveLength(2));
    view.unmount();
    expect(revoked.sort()).toEqual(["blob:test/1", "blob:test/2"]);
  });

  it("never shows a change that answered after the route moved on", async () => {
    const late = deferred<ServiceAnswer>();
    const transport = detailRoutes(changeDetail({ id: CHANGE_B, canonicalUrl: "https://b.example/" }), {
      [`GET /v1/changes/${CHANGE_A}`]: () => late.promise,
    });
    const { rerender } = show(`/changes/${CHANGE_A}`);
    await waitFor(() => expect(transport).toHaveBeenCalledTimes(1));
    rerender(`/changes/${CHANGE_B}`);
    expect(await screen.findByText("https://b.example/")).toBeTruthy();
    await act(async () => {
      late.resolve({ status: 200, body: { change: changeDetail() } });
      await settle();
    });
    expect(screen.getByText("https://b.example/")).toBeTruthy();
    expect(screen.queryByText("https://northwind.example/pricing")).toBeNull();
    expect(tracked).not.toContain(`change_viewed:${CHANGE_A}`);
  });

  it.each([["not-a-uuid"], ["../../v1/companies"], [`${CHANGE_A}?x=1`]])(
    "refuses the route id %j without asking the service",
    async (id) => {
      const transport = fakeService({});
      show(`/changes/${encodeURIComponent(id)}`);
      expect(await screen.findByText("The change could not be loaded.")).toBeTruthy();
      expect(transport).not.toHaveBeenCalled();
    },
  );

  it.each([
    ["the service's refusal", { status: 404, body: { error: "not_found", message: "The change was not found." } }, "The change was not found."],
    ["a refusal without the error shape", { status: 404, body: { message: "nope" } }, "The change could not be loaded."],
    [
      "a structured comparison of an unknown version",
      { status: 200, body: { change: changeDetail({ structuredChanges: { algorithmVersion: "2", bounded: false, facts: [] } as never }) } },
      "The change could not be loaded.",
    ],
  ])("shows %s with Try again", async (_, reply, text) => {
    fakeService({ [`GET /v1/changes/${CHANGE_A}`]: () => reply });
    show(`/changes/${CHANGE_A}`);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Stored text diff" })).toBeNull();
  });

  it("sends intelligence_viewed only for a current interpretation with events", async () => {
    detailRoutes(changeDetail({ intelligence: { interpretation: "analyzing", events: [intelligenceEvent()] } }));
    show(`/changes/${CHANGE_A}`);
    await screen.findByText("Analyzing.");
    // The view is tracked from an effect, which may run just after the text is committed.
    await waitFor(() => expect(tracked).toEqual([`change_viewed:${CHANGE_A}`]));
  });
});
