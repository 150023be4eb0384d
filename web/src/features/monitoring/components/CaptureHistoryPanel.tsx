import { useCallback, useId, useRef, useState } from "react";
import { Pager } from "../../../components/Pager";
import { trackEvent } from "../../../lib/analytics";
import { failureMessage, isAbortError } from "../../../lib/api";
import { usePoll } from "../../../lib/hooks/usePoll";
import { captureEvidence, downloadFile, ScreenshotViewer, type CaptureEvidence } from "../../evidence";
import { fetchCaptures, HISTORY_PAGE_SIZE } from "../api/history";
import type { CapturePage, CaptureRecord } from "../api/records";
import { actionLabel, durationLabel, kindLabel, outcomeLabel, regionName, statusLabel, triggerLabel } from "../model/labels";
import { ChangeLink, DateTime } from "./links";

export const CAPTURE_POLL_MS = 5000;
const EVIDENCE_FAILED = "Evidence could not be downloaded.";

const KINDS = [
  { value: "", label: "All captures" },
  { value: "standard", label: "Standard" },
  { value: "geographic", label: "Geographic" },
];

/**
 * The evidence of a capture, or null when it has none that can be fetched: a standard capture
 * needs its observation id, whatever `evidenceAvailable` says.
 */
export function evidenceOf(capture: CaptureRecord): CaptureEvidence | null {
  if (!capture.evidenceAvailable) return null;
  if (capture.kind === "geographic") return captureEvidence({ kind: "geographic", id: capture.id, country: capture.country ?? "" });
  return capture.observationId ? captureEvidence({ kind: "standard", observationId: capture.observationId }) : null;
}

export interface CaptureHistoryPanelProps {
  subscriptionId: string;
  url: string;
  onClose: () => void;
  onOpenChange?: (changeId: string) => void;
}

interface Query {
  subscriptionId: string;
  kind: string;
  country: string;
  offset: number;
}

export function CaptureHistoryPanel({ subscriptionId, url, onClose, onOpenChange }: CaptureHistoryPanelProps) {
  const [query, setQuery] = useState<Query>({ subscriptionId, kind: "", country: "", offset: 0 });
  const [page, setPage] = useState<CapturePage | null>(null);
  const [countries, setCountries] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const viewed = useRef<string | null>(null);
  const headingId = useId();
  const kindId = useId();
  const countryId = useId();

  // Another page starts over with no filters, no countries and nothing shown.
  if (query.subscriptionId !== subscriptionId) {
    setQuery({ subscriptionId, kind: "", country: "", offset: 0 });
    setPage(null);
    setCountries([]);
  }

  const tick = useCallback(
    async (signal: AbortSignal) => {
      try {
        const answer = await fetchCaptures(
          { subscriptionId: query.subscriptionId, kind: query.kind, country: query.country, limit: HISTORY_PAGE_SIZE, offset: query.offset },
          signal,
        );
        if (signal.aborted) return;
        setPage(answer);
        setCountries(answer.countries);
        setError(null);
        if (viewed.current !== query.subscriptionId) {
          viewed.current = query.subscriptionId;
          trackEvent("check_history_viewed", {
            eventId: `check_history_viewed:${query.subscriptionId}`,
            action: "view_check_history",
            outcome: "viewed",
          });
        }
      } catch (failure) {
        if (signal.aborted || isAbortError(failure)) return;
        setError(failureMessage(failure, "Capture history could not be loaded."));
      }
    },
    [query],
  );
  usePoll(tick, {
    intervalMs: CAPTURE_POLL_MS,
    key: `${query.subscriptionId}\n${query.kind}\n${query.country}\n${query.offset}`,
    immediate: true,
  });

  const chooseKind = (kind: string) => {
    const known = KINDS.some((k) => k.value === kind) ? kind : "";
    setQuery({ ...query, kind: known, country: known === "standard" ? "" : query.country, offset: 0 });
    setPage(null);
  };
  const chooseCountry = (country: string) => {
    setQuery({ ...query, country, offset: 0 });
    setPage(null);
  };
  const download = (path: string, filename: string) => {
    setError(null);
    downloadFile(path, filename).catch(() => setError(EVIDENCE_FAILED));
  };

  const filtered = query.kind !== "" || query.country !== "";
  return (
    <section className="panel capture-history" aria-labelledby={headingId}>
      <div className="panel-head">
        <div>
          <h3 id={headingId}>Capture History</h3>
          <p className="monitor-url">{url}</p>
        </div>
        <button type="button" className="quiet-button" onClick={onClose}>
          Close Capture History
        </button>
      </div>
      <div className="capture-filters">
        <label htmlFor={kindId}>Show</label>
        <select id={kindId} value={query.kind} onChange={(e) => chooseKind(e.target.value)}>
          {KINDS.map((k) => (
            <option key={k.value} value={k.value}>
              {k.label}
            </option>
          ))}
        </select>
        {countries.length > 0 && (
          <>
            <label htmlFor={countryId}>Country</label>
            <select
              id={countryId}
              value={query.country}
              disabled={query.kind === "standard"}
              onChange={(e) => chooseCountry(e.target.value)}
            >
              <option value="">All countries</option>
              {countries.map((code) => (
                <option key={code} value={code}>
                  {regionName(code)}
                </option>
              ))}
            </select>
          </>
        )}
      </div>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
      {page === null && error === null && <p className="company-state">Loading capture history…</p>}
      {page !== null && (
        <>
          {page.captures.length === 0 ? (
            <p className="company-state">{filtered ? "No captures match these filters." : "No captures yet."}</p>
          ) : (
            <ol className="capture-list">
              {page.captures.map((capture) => (
                <CaptureRow key={capture.id} capture={capture} onDownload={download} onOpenChange={onOpenChange} />
              ))}
            </ol>
          )}
          <Pager
            offset={page.offset}
            limit={page.limit}
            hasMore={page.hasMore}
            onOffset={(offset) => setQuery({ ...query, offset })}
          />
        </>
      )}
    </section>
  );
}

function CaptureRow({
  capture,
  onDownload,
  onOpenChange,
}: {
  capture: CaptureRecord;
  onDownload: (path: string, filename: string) => void;
  onOpenChange?: (changeId: string) => void;
}) {
  const [viewing, setViewing] = useState(false);
  const geographic = capture.kind === "geographic";
  const outcome = geographic ? null : outcomeLabel(capture.outcome);
  const evidence = evidenceOf(capture);
  return (
    <li className="capture-row">
      <p className="attempt-summary">
        <DateTime value={capture.occurredAt} />
        <span>{kindLabel(capture.kind)}</span>
        {capture.country && <span>{regionName(capture.country)}</span>}
        {capture.trigger && <span>{triggerLabel(capture.trigger)}</span>}
        {capture.action && <span>{actionLabel(capture.action)}</span>}
        <span className={`monitor-status is-${capture.status}`}>{statusLabel(capture.status)}</span>
        {outcome !== null && <strong>{outcome}</strong>}
        {!geographic && capture.status !== "queued" && <span>{durationLabel(capture.durationMs, capture.status)}</span>}
      </p>
      {capture.message && <p className="attempt-error">{capture.message}</p>}
      {capture.backfilled && <p className="attempt-note">Earlier manual request</p>}
      {(capture.changeId || evidence) && (
        <p className="evidence-actions">
          {capture.changeId && <ChangeLink changeId={capture.changeId} onOpenChange={onOpenChange} />}
          {evidence && (
            <>
              <button type="button" className="quiet-button" onClick={() => setViewing(true)}>
                Screenshot
              </button>
              <button type="button" className="quiet-button" onClick={() => onDownload(evidence.files.text.path, evidence.files.text.filename)}>
                Rendered text
              </button>
              <button type="button" className="quiet-button" onClick={() => onDownload(evidence.files.source.path, evidence.files.source.filename)}>
                HTML
              </button>
              <button
                type="button"
                className="quiet-button"
                onClick={() => onDownload(evidence.files.extraction.path, evidence.files.extraction.filename)}
              >
                Extraction
              </button>
            </>
          )}
        </p>
      )}
      {viewing && evidence && (
        <ScreenshotViewer
          pageUrl={capture.url}
          capturedAt={capture.finishedAt ?? capture.occurredAt}
          imagePath={evidence.files.screenshot.path}
          downloadPath={evidence.files.screenshot.path}
          downloadFilename={evidence.files.screenshot.filename}
          onClose={() => setViewing(false)}
        />
      )}
    </li>
  );
}
