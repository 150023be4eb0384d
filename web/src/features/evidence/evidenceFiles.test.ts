import { describe, expect, it } from "vitest";
import {
  captureEvidence,
  evidenceIdOf,
  evidenceKind,
  observationEvidenceFiles,
  screenshotDownloadPath,
  screenshotPath,
  viewedObservationId,
} from "./evidenceFiles";

const O = "3f2a9c4e-1b7d-4e8a-9c0f-5d6e7f8a9b0c";
const G = "8d1e2f3a-4b5c-4d6e-8f70-a1b2c3d4e5f6";

describe("observation evidence", () => {
  it("names every file of the table and encodes the id in paths only", () => {
    expect(screenshotPath(O)).toBe(`/v1/observations/${O}/artifacts/screenshot`);
    expect(screenshotDownloadPath(O)).toBe(`/v1/observations/${O}/artifacts/screenshot?download=1`);
    expect(observationEvidenceFiles(O)).toEqual([
      { label: "Rendered text", path: `/v1/observations/${O}/artifacts/rendered_text`, filename: "rendered.txt" },
      { label: "HTML source", path: `/v1/observations/${O}/artifacts/replayable_source`, filename: "source.html" },
      { label: "Extraction", path: `/v1/observations/${O}/artifacts/structured_extraction`, filename: "extraction.json" },
      { label: "Evidence package", path: `/v1/observations/${O}/package`, filename: `evidence-${O}.zip` },
    ]);
    expect(screenshotPath("a/../b?c")).toBe("/v1/observations/a%2F..%2Fb%3Fc/artifacts/screenshot");
  });

  it.each([
    ["standard", { kind: "standard", observationId: O } as const, `/v1/observations/${O}/artifacts`, "capture"],
    ["geographic", { kind: "geographic", id: G, country: "DE" } as const, `/v1/geographic-captures/${G}/artifacts`, `geographic-DE-${G}`],
  ])("names the files of a %s capture", (_, capture, base, stem) => {
    const evidence = captureEvidence(capture);
    expect(evidence.base).toBe(base);
    expect(
      Object.values(evidence.files).map((f) => [f.path.slice(base.length), f.filename]),
    ).toEqual([
      ["/screenshot", `${stem}.png`],
      ["/rendered_text", `${stem}.txt`],
      ["/replayable_source", `${stem}.html`],
      ["/structured_extraction", `${stem}.json`],
    ]);
  });
});

describe("download paths as evidence", () => {
  it.each([
    [`/v1/observations/${O}/artifacts/screenshot?download=1`, O, "screenshot"],
    [`/v1/observations/${O}/artifacts/rendered_text`, O, "text"],
    [`/v1/observations/${O}/artifacts/replayable_source`, O, "source"],
    [`/v1/observations/${O}/artifacts/structured_extraction`, O, "extraction"],
    [`/v1/observations/${O}/package`, O, "package"],
    [`/v1/geographic-captures/${G}/artifacts/rendered_text`, G, "text"],
    [`/v1/observations/${O}/artifacts/other`, O, "artifact"],
    ["/v1/changes/export?format=csv&limit=100", null, "artifact"],
    [`/v1/observations/${O}`, null, "artifact"],
    ["/v1/observations//artifacts/screenshot", null, "screenshot"],
  ])("%s names %s (%s)", (path, id, kind) => {
    expect(evidenceIdOf(path)).toBe(id);
    expect(evidenceKind(path)).toBe(kind);
  });

  it.each([
    [screenshotPath(O), O],
    [`/v1/geographic-captures/${G}/artifacts/screenshot`, null],
  ])("a viewer showing %s reports %s as viewed", (path, id) => {
    expect(viewedObservationId(path)).toBe(id);
  });
});
