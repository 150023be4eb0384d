import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { parseRoute } from "../../lib/inPageRoutes";
import { CHANGE_B, intelligenceEvent } from "../../test/changeRecords";
import { fakeService } from "../../test/fakeShell";
import { AnalysisSection } from "./components/AnalysisSection";
import Section from "./section";

let tracked: string[];
beforeEach(() => {
  tracked = [];
  window.orvelline = { track: (_type, properties) => tracked.push(properties.event_id) };
});

const event = (id: string, over: Parameters<typeof intelligenceEvent>[0]) =>
  intelligenceEvent({ id: `${id}${"3".repeat(8 - id.length)}-3333-4333-8333-333333333333`, ...over });

describe("Intelligence screen", () => {
  it("lists the feed newest first, equal times by importance, and opens a change", async () => {
    const same = "2026-03-02T10:00:00.000Z";
    const events = [
      event("a", { createdAt: same, importance: "interesting", title: "Interesting one", category: "legal" }),
      event("b", { createdAt: same, importance: "critical", title: "Critical one", category: "customer_proof", changeId: CHANGE_B }),
      event("c", { createdAt: "2026-03-03T10:00:00.000Z", importance: "important", title: "Newest", deterministic: true }),
    ];
    const transport = fakeService({ "GET /v1/intelligence?limit=20": () => ({ status: 200, body: { events, limit: 3 } }) });
    const navigate = vi.fn();
    render(<Section route={parseRoute("/intelligence")} path="/intelligence" search="" navigate={navigate} />);
    expect(screen.getByText("Loading intelligence…")).toBeTruthy();
    await screen.findByText("Newest");
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["Newest", "Critical one", "Interesting one"]);
    expect(screen.getByText("Showing the 3 most recent events.")).toBeTruthy();
    expect(transport.mock.calls[0]![0].headers).toContainEqual(["accept", "application/json"]);

    const critical = screen.getByText("Critical one").closest("li")!;
    expect(within(critical).getByText("Critical").className).toBe("importance importance-critical");
    expect(within(critical).getByText("Customer proof")).toBeTruthy();
    expect(within(critical).getByText("High confidence")).toBeTruthy();
    expect(within(critical).getByText("AI interpretation")).toBeTruthy();
    expect(within(screen.getByText("Interesting one").closest("li")!).getByText("legal")).toBeTruthy();
    expect(within(screen.getByText("Newest").closest("li")!).getByText("What changed. Expect sales to cite it.")).toBeTruthy();

    fireEvent.click(within(critical).getByRole("button", { name: "View evidence" }));
    expect(navigate).toHaveBeenCalledWith(`/changes/${CHANGE_B}`);
    // The view is tracked by an effect of the answer's render, which may run a task after the feed shows.
    await waitFor(() => expect(tracked).toEqual(["intelligence_viewed:feed"]));
  });

  it("reloads with a new page size and stores it", async () => {
    const transport = fakeService({
      "GET /v1/intelligence": () => ({ status: 200, body: { events: [], limit: 20 } }),
    });
    render(<Section route={parseRoute("/intelligence")} path="/intelligence" search="" navigate={vi.fn()} />);
    expect(await screen.findByText("No intelligence events yet.")).toBeTruthy();
    fireEvent.change(screen.getByRole("combobox", { name: "Items per page" }), { target: { value: "25" } });
    await waitFor(() => expect(transport).toHaveBeenCalledTimes(2));
    expect(new URL(transport.mock.calls[1]![0].url).search).toBe("?limit=25");
    expect(window.localStorage.getItem("quorvane.page-size.intelligence")).toBe("25");
  });

  it.each([
    ["a refusal without the error shape", { status: 500, body: { message: "internal" } }, "Intelligence could not be loaded."],
    ["an answer that fails validation", { status: 200, body: { events: [{ id: "x" }], limit: 20 } }, "Intelligence could not be loaded."],
    ["the service's message", { status: 403, body: { error: "forbidden", message: "Not in this plan." } }, "Not in this plan."],
  ])("shows %s with Try again", async (_, reply, text) => {
    fakeService({ "GET /v1/intelligence": () => reply });
    render(<Section route={parseRoute("/intelligence")} path="/intelligence" search="" navigate={vi.fn()} />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
    expect(tracked).toEqual([]);
  });
});

describe("AnalysisSection", () => {
  it.each([
    ["current", 0, ["Analysis complete.", "This change has no product interpretation."]],
    ["analyzing", 0, ["Analyzing."]],
    ["allowance", 0, []],
  ] as const)("state %s with %i events", (interpretation, _, lines) => {
    render(<AnalysisSection intelligence={{ interpretation, events: [] }} />);
    const section = screen.getByRole("region", { name: "Intelligence" });
    const texts = [...section.querySelectorAll("p")].map((p) => p.textContent);
    expect(texts).toEqual(["Observed changes: the diff, screenshots, and structured changes are the evidence.", ...lines]);
  });

  it("orders readings by importance whatever their dates, with the kind texts", () => {
    const events = [
      event("a", { importance: "important", createdAt: "2026-03-05T00:00:00Z", title: "Important", deterministic: true }),
      event("b", { importance: "critical", createdAt: "2026-03-01T00:00:00Z", title: "Critical" }),
    ];
    render(<AnalysisSection intelligence={{ interpretation: "current", events }} />);
    const items = screen.getAllByRole("listitem");
    expect(items.map((item) => item.querySelector("h3")!.textContent)).toEqual(["Critical", "Important"]);
    expect(within(items[1]!).getByText("Observed change. Starter moved to $59.")).toBeTruthy();
    expect(within(items[1]!).getByText(/does not infer business significance/)).toBeTruthy();
    expect(within(items[0]!).getByText("Potential business significance. Expect sales to cite it.")).toBeTruthy();
    expect(within(items[0]!).queryByText(/2026/)).toBeNull();
  });
});
