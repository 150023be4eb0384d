import { trackEvent } from "../../lib/analytics";
import { apiErrorFrom, apiFetch, encodeBase64 } from "../../lib/api";
import { saveDownload } from "../../lib/saveDownload";
import { evidenceIdOf, evidenceKind } from "./evidenceFiles";

export const DOWNLOAD_FAILED = "The download could not be completed.";

/**
 * Fetches a file from the service and has the shell save it under Downloads. A refusal of the service fails with its message (an `Error`); a refusal of the shell's save
 * comes through as the shell's plain text, so callers can show their own sentence for it.
 */
export async function downloadFile(path: string, filename: string): Promise<void> {
  const response = await apiFetch(path);
  if (!response.ok) throw await apiErrorFrom(response, DOWNLOAD_FAILED);
  const bytes = await response.bytes();
  const evidenceId = evidenceIdOf(path);
  if (evidenceId !== null) {
    trackEvent("evidence_downloaded", {
      eventId: `evidence_downloaded:${evidenceId}:${evidenceKind(path)}`,
      action: "download_evidence",
      outcome: "downloaded",
    });
  }
  await saveDownload(filename, encodeBase64(bytes));
}
