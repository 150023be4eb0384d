// Where the evidence of a capture lives and what its files are called when saved.

export type EvidenceKind = "package" | "text" | "source" | "extraction" | "screenshot" | "artifact";

export interface EvidenceFile {
  label: string;
  path: string;
  filename: string;
}

const observationBase = (observationId: string) => `/v1/observations/${encodeURIComponent(observationId)}`;

/** The full screenshot of an observation, as shown in the page. */
export function screenshotPath(observationId: string): string {
  return `${observationBase(observationId)}/artifacts/screenshot`;
}

/** The same screenshot fetched for saving. */
export function screenshotDownloadPath(observationId: string): string {
  return `${screenshotPath(observationId)}?download=1`;
}

export const SCREENSHOT_FILENAME = "screenshot.png";

/** The download buttons of one observation's evidence, in the order they are offered. */
export function observationEvidenceFiles(observationId: string): EvidenceFile[] {
  const base = observationBase(observationId);
  return [
    { label: "Rendered text", path: `${base}/artifacts/rendered_text`, filename: "rendered.txt" },
    { label: "HTML source", path: `${base}/artifacts/replayable_source`, filename: "source.html" },
    { label: "Extraction", path: `${base}/artifacts/structured_extraction`, filename: "extraction.json" },
    { label: "Evidence package", path: `${base}/package`, filename: `evidence-${observationId}.zip` },
  ];
}

export type CaptureRef =
  | { kind: "standard"; observationId: string }
  | { kind: "geographic"; id: string; country: string };

export type CaptureFileKind = "screenshot" | "text" | "source" | "extraction";

export interface CaptureEvidence {
  base: string;
  stem: string;
  files: Record<CaptureFileKind, EvidenceFile>;
}

/** The evidence files of one capture of Capture History or the geographic panel. */
export function captureEvidence(capture: CaptureRef): CaptureEvidence {
  const base =
    capture.kind === "standard"
      ? `${observationBase(capture.observationId)}/artifacts`
      : `/v1/geographic-captures/${encodeURIComponent(capture.id)}/artifacts`;
  const stem = capture.kind === "standard" ? "capture" : `geographic-${capture.country}-${capture.id}`;
  const file = (label: string, name: string, extension: string): EvidenceFile => ({
    label,
    path: `${base}/${name}`,
    filename: `${stem}.${extension}`,
  });
  return {
    base,
    stem,
    files: {
      screenshot: file("Screenshot", "screenshot", "png"),
      text: file("Rendered text", "rendered_text", "txt"),
      source: file("HTML source", "replayable_source", "html"),
      extraction: file("Extraction", "structured_extraction", "json"),
    },
  };
}

/** The kind word of a download path, for the analytics event. */
export function evidenceKind(path: string): EvidenceKind {
  if (path.includes("/package")) return "package";
  if (path.includes("rendered_text")) return "text";
  if (path.includes("replayable_source")) return "source";
  if (path.includes("structured_extraction")) return "extraction";
  if (path.includes("screenshot")) return "screenshot";
  return "artifact";
}

const EVIDENCE_OWNER = /\/(?:observations|geographic-captures)\/([^/?]+)/;

/** The observation or geographic capture a download path names as evidence, or null. */
export function evidenceIdOf(path: string): string | null {
  if (!path.includes("/artifacts/") && !path.includes("/package")) return null;
  return EVIDENCE_OWNER.exec(path)?.[1] ?? null;
}

/** The observation whose screenshot a viewer path shows; geographic screenshots have none. */
export function viewedObservationId(imagePath: string): string | null {
  return /\/observations\/([^/]+)/.exec(imagePath)?.[1] ?? null;
}
