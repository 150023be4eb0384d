import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { installPageBridge } from "../../../lib/shell";
import { fakeInvoke, fakeService } from "../../../test/fakeShell";
import { CAPTURE_ID, CHANGE_ID, report } from "../test/fixtures";
import { ReportDocument } from "./ReportDocument";

const days = (n: number) => Array.from({ length: n }, (_, i) => ({ date: `2025-01-${String(i + 1).padStart(2, "0")}`, checks: 0, changes: 0 }));

describe("ReportDocument", () => {
  it("lays out the masthead, cards, rows and evidence buttons", async () => {
    const onOpenChange = vi.fn();
    render(<ReportDocument report={report()} onOpenChange={onOpenChange} onEvidenceError={() => {}} />);
    expect(screen.getByText("All companies · Mar 4 to Mar 10, 2025")).toBeTruthy();
    expect(screen.getByText("2,016")).toBeTruthy();
    expect(screen.getByText("1,234")).toBeTruthy();
    expect(screen.getByText("Text changed · HTTP 200 → 404")).toBeTruthy();
    const findings = [...document.querySelectorAll(".report-findings .intelligence-meta")].map((p) => p.textContent);
    expect(findings).toEqual([
      "Critical · Pricing · Critical one · Observed change",
      "Interesting · Pricing · Interesting one · AI interpretation",
      "legal · Pricing · Other one · Observed change",
    ]);
    expect(screen.getByText("France · completed")).toBeTruthy();
    expect(screen.getByText("Observed country: Germany")).toBeTruthy();
    expect(document.querySelector(".report-truncation")).toBeNull();
    expect(document.querySelector(".metric-emphasis")).toBeNull();
    const viewButtons = screen.getAllByRole("button", { name: "View evidence" });
    await userEvent.click(viewButtons[1]!);
    expect(onOpenChange).toHaveBeenCalledWith(CHANGE_ID);
  });

  it.each([
    [0, false, "report-days"],
    [1, true, "report-days report-days-print"],
    [31, true, "report-days report-days-print"],
    [32, false, "report-days"],
  ])("%d days: chart %s", (count, chart, tableClass) => {
    render(<ReportDocument report={report({ days: days(count) })} onOpenChange={() => {}} onEvidenceError={() => {}} />);
    expect(screen.queryByRole("img", { name: "Checks and changes by day" }) !== null).toBe(chart);
    expect(document.querySelector("table")!.className).toBe(tableClass);
    expect(document.querySelectorAll("tbody tr")).toHaveLength(count);
  });

  it("labels days 0, 7, 14, 21, 28 and 29 of a 30-day chart", () => {
    render(<ReportDocument report={report({ days: days(30) })} onOpenChange={() => {}} onEvidenceError={() => {}} />);
    const labels = [...document.querySelectorAll(".report-bar-label")].map((l) => l.textContent);
    expect(labels.flatMap((text, i) => (text ? [i] : []))).toEqual([0, 7, 14, 21, 28, 29]);
    expect(labels[0]).toBe("Jan 1");
  });

  it("notes truncation, emphasises failed checks and shows retention lines", () => {
    const base = report();
    render(
      <ReportDocument
        report={report({
          summary: { ...base.summary, failedChecks: 3, changesDetected: 1500 },
          truncation: { changes: true, intelligence: false, geographic: false, limit: 100 },
          changes: [{ ...base.changes[0]!, findings: [], importance: null, evidenceAvailable: false }],
          geographic: [{ ...base.geographic[0]!, evidenceAvailable: false }],
        })}
        onOpenChange={() => {}}
        onEvidenceError={() => {}}
      />,
    );
    expect(screen.getByText(/A listed section includes the first 100 rows/)).toBeTruthy();
    expect(screen.getByText("Showing 1 of 1,500 changes.")).toBeTruthy();
    expect(document.querySelector(".metric-emphasis .metric-label")!.textContent).toBe("Failed checks");
    expect(screen.getByText("Pricing · Prices raised")).toBeTruthy();
    expect(screen.getAllByText("Evidence is outside the retention window.")).toHaveLength(2);
  });

  it("saves a capture's screenshot and reports a failure to the evidence-error action", async () => {
    installPageBridge();
    fakeService({
      [`GET /v1/geographic-captures/${CAPTURE_ID}/artifacts/screenshot`]: () => ({ status: 200, bytes: new Uint8Array([1, 2]), contentType: "image/png" }),
    });
    const invoke = fakeInvoke({ save_download: () => Promise.reject("The file could not be saved.") });
    const onEvidenceError = vi.fn();
    render(<ReportDocument report={report()} onOpenChange={() => {}} onEvidenceError={onEvidenceError} />);
    await userEvent.click(screen.getByRole("button", { name: "Screenshot" }));
    await vi.waitFor(() => expect(onEvidenceError).toHaveBeenCalledWith("Evidence could not be downloaded."));
    expect(invoke).toHaveBeenCalledWith("save_download", { filename: `geographic-FR-${CAPTURE_ID}.png`, bodyBase64: "AQI=" });
  });
});
