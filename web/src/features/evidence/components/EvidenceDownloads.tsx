import { useState } from "react";
import { observationEvidenceFiles, SCREENSHOT_FILENAME, screenshotDownloadPath, screenshotPath } from "../evidenceFiles";
import { DownloadButton } from "./DownloadButton";
import { ScreenshotViewer } from "./ScreenshotViewer";

export interface EvidenceDownloadsProps {
  observationId: string;
  label: string;
  pageUrl: string;
  capturedAt?: string | null;
}

/** The evidence files of one observation: its screenshot in the viewer, the rest as downloads. */
export function EvidenceDownloads({ observationId, label, pageUrl, capturedAt }: EvidenceDownloadsProps) {
  const [error, setError] = useState<string | null>(null);
  const [viewing, setViewing] = useState(false);
  return (
    <div className="evidence-downloads">
      <p className="evidence-note">{label}</p>
      <div className="evidence-actions">
        <button
          type="button"
          className="quiet-button"
          onClick={() => {
            setError(null);
            setViewing(true);
          }}
        >
          Screenshot
        </button>
        {observationEvidenceFiles(observationId).map((file) => (
          <DownloadButton key={file.label} label={file.label} path={file.path} filename={file.filename} onError={setError} />
        ))}
      </div>
      {error !== null ? (
        <p className="company-error" role="alert">
          {error}
        </p>
      ) : null}
      {viewing ? (
        <ScreenshotViewer
          pageUrl={pageUrl}
          capturedAt={capturedAt}
          imagePath={screenshotPath(observationId)}
          downloadPath={screenshotDownloadPath(observationId)}
          downloadFilename={SCREENSHOT_FILENAME}
          onClose={() => setViewing(false)}
        />
      ) : null}
    </div>
  );
}
