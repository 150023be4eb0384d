import { useEffect, useId, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { focusableWithin } from "../../../components/useDialogFocus";
import { moveFocus } from "../../../components/moveFocus";
import { trackEvent } from "../../../lib/analytics";
import { failureMessage } from "../../../lib/api";
import { formatDateTime } from "../../../lib/format";
import { downloadFile } from "../downloadFile";
import { viewedObservationId } from "../evidenceFiles";
import { useObjectUrl } from "./useObjectUrl";

export const SCREENSHOT_LOAD_FAILED = "The screenshot could not be loaded.";
export const SCREENSHOT_DOWNLOAD_FAILED = "The screenshot could not be downloaded.";

const MIN_ZOOM = 1;
const MAX_ZOOM = 4;
const ZOOM_STEP = 0.5;

export interface ScreenshotViewerProps {
  pageUrl: string;
  capturedAt?: string | null;
  imagePath: string;
  downloadPath: string;
  downloadFilename: string;
  onClose: () => void;
}

/** A full-window view of one screenshot, with zoom and a download of the file itself. */
export function ScreenshotViewer(props: ScreenshotViewerProps) {
  const { pageUrl, capturedAt, imagePath, downloadPath, downloadFilename, onClose } = props;
  const titleId = useId();
  const [zoom, setZoom] = useState(MIN_ZOOM);
  const [downloadError, setDownloadError] = useState<string | null>(null);
  const loaded = useObjectUrl(imagePath, SCREENSHOT_LOAD_FAILED);
  // Bytes that arrived but do not decode as a picture fail like a refused load.
  const [undecodable, setUndecodable] = useState<string | null>(null);
  const picture =
    loaded.status === "ready" && undecodable === loaded.url
      ? { status: "failed" as const, message: SCREENSHOT_LOAD_FAILED }
      : loaded;
  const readyUrl = loaded.status === "ready" ? loaded.url : null;
  const closeButton = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (readyUrl === null) return;
    const observationId = viewedObservationId(imagePath);
    if (observationId === null) return;
    trackEvent("evidence_viewed", {
      eventId: `evidence_viewed:${observationId}`,
      action: "view_evidence",
      outcome: "viewed",
    });
  }, [readyUrl, imagePath]);

  // The viewer covers the window: Escape anywhere closes it, and Tab and Shift+Tab go round its
  // own controls wherever the focus was.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeRef.current();
      if (event.key === "Tab") keepTabInside(dialog.current, event);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // Focus moves into the dialog while it is open and back to where it was when it closes.
  useEffect(() => {
    const previous = document.activeElement;
    if (closeButton.current) moveFocus(closeButton.current);
    return () => {
      if (previous instanceof HTMLElement && previous.isConnected) moveFocus(previous);
    };
  }, []);

  const download = () => {
    setDownloadError(null);
    downloadFile(downloadPath, downloadFilename).catch((error: unknown) =>
      setDownloadError(failureMessage(error, SCREENSHOT_DOWNLOAD_FAILED)),
    );
  };

  return createPortal(
    <div
      ref={dialog}
      className="screenshot-viewer"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
    >
      <div className="screenshot-viewer-bar">
        <div className="screenshot-viewer-title">
          <h2 id={titleId}>{pageUrl}</h2>
          {capturedAt ? <p>{formatDateTime(capturedAt)}</p> : null}
        </div>
        <div className="screenshot-viewer-actions">
          <button
            type="button"
            className="quiet-button"
            disabled={zoom <= MIN_ZOOM}
            onClick={() => setZoom((level) => Math.max(MIN_ZOOM, level - ZOOM_STEP))}
          >
            Zoom out
          </button>
          <button
            type="button"
            className="quiet-button"
            disabled={zoom >= MAX_ZOOM}
            onClick={() => setZoom((level) => Math.min(MAX_ZOOM, level + ZOOM_STEP))}
          >
            Zoom in
          </button>
          <button type="button" className="quiet-button" onClick={download}>
            Download
          </button>
          <button type="button" className="quiet-button" ref={closeButton} onClick={() => onClose()}>
            Close
          </button>
        </div>
      </div>
      {downloadError !== null ? (
        <p className="company-error screenshot-viewer-error" role="alert">
          {downloadError}
        </p>
      ) : null}
      {/* The zoomed picture scrolls here; the focus lets the arrow keys scroll it. */}
      <div className="screenshot-viewer-stage" role="region" aria-label="Screenshot" tabIndex={0}>
        {picture.status === "failed" ? (
          <p className="company-error" role="alert">
            {picture.message}
          </p>
        ) : picture.status === "loading" ? (
          <p className="screenshot-viewer-loading">Loading screenshot…</p>
        ) : (
          <img
            src={picture.url}
            alt={`Screenshot of ${pageUrl}`}
            style={{ width: `${zoom * 100}%` }}
            onError={() => setUndecodable(picture.url)}
          />
        )}
      </div>
    </div>,
    document.body,
  );
}

function keepTabInside(root: HTMLElement | null, event: KeyboardEvent) {
  const controls = focusableWithin(root);
  const first = controls[0];
  const last = controls[controls.length - 1];
  const active = document.activeElement;
  const inside = active instanceof HTMLElement && controls.includes(active);
  if (first === undefined || last === undefined) {
    event.preventDefault();
  } else if (event.shiftKey && (!inside || active === first)) {
    event.preventDefault();
    moveFocus(last);
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    moveFocus(first);
  }
}
