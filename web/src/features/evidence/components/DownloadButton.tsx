import { failureMessage } from "../../../lib/api";
import { DOWNLOAD_FAILED, downloadFile } from "../downloadFile";

export interface DownloadButtonProps {
  label: string;
  path: string;
  filename: string;
  /** Called with null when a press starts, and with the sentence to show when it fails. */
  onError: (message: string | null) => void;
}

/** Saves one file; stays enabled while it runs, so a second press saves a second copy. */
export function DownloadButton({ label, path, filename, onError }: DownloadButtonProps) {
  const run = () => {
    onError(null);
    downloadFile(path, filename).catch((error: unknown) => onError(failureMessage(error, DOWNLOAD_FAILED)));
  };
  return (
    <button type="button" className="quiet-button" onClick={run}>
      {label}
    </button>
  );
}
