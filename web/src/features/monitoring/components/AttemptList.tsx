import { useState } from "react";
import { SCREENSHOT_FILENAME, ScreenshotViewer, screenshotDownloadPath, screenshotPath } from "../../evidence";
import type { MonitoringAttempt } from "../api/records";
import { actionLabel, durationLabel, outcomeLabel, statusLabel, triggerLabel } from "../model/labels";
import { ChangeLink, DateTime, PageLink } from "./links";

export interface AttemptListProps {
  attempts: readonly MonitoringAttempt[];
  showPage?: boolean;
  onOpenChange?: (changeId: string) => void;
}

export function AttemptList({ attempts, showPage = true, onOpenChange }: AttemptListProps) {
  if (attempts.length === 0) return <p className="company-state">No monitoring executions yet.</p>;
  return (
    <ol className="attempt-list">
      {attempts.map((attempt) => (
        <AttemptRow key={attempt.id} attempt={attempt} showPage={showPage} onOpenChange={onOpenChange} />
      ))}
    </ol>
  );
}

export function AttemptRow({ attempt, showPage, onOpenChange }: { attempt: MonitoringAttempt; showPage: boolean; onOpenChange?: (changeId: string) => void }) {
  const [viewing, setViewing] = useState(false);
  const outcome = outcomeLabel(attempt.outcome);
  const observationId = attempt.observationId;
  return (
    <li className="attempt-row">
      {showPage && <PageLink url={attempt.url} />}
      <p className="attempt-summary">
        <DateTime value={attempt.startedAt} />
        <span>{triggerLabel(attempt.trigger)}</span>
        <span>{actionLabel(attempt.action)}</span>
        <span className={`monitor-status is-${attempt.status}`}>{statusLabel(attempt.status)}</span>
        {outcome !== null && <strong>{outcome}</strong>}
        <span>{durationLabel(attempt.durationMs, attempt.status)}</span>
      </p>
      {attempt.errorMessage && <p className="attempt-error">{attempt.errorMessage}</p>}
      {attempt.backfilled && <p className="attempt-note">Earlier manual request</p>}
      {(attempt.changeId || observationId) && (
        <p className="evidence-actions">
          {attempt.changeId && <ChangeLink changeId={attempt.changeId} onOpenChange={onOpenChange} />}
          {observationId && (
            <button type="button" className="quiet-button" onClick={() => setViewing(true)}>
              Screenshot
            </button>
          )}
        </p>
      )}
      {viewing && observationId && (
        <ScreenshotViewer
          pageUrl={attempt.url}
          capturedAt={attempt.finishedAt ?? attempt.startedAt}
          imagePath={screenshotPath(observationId)}
          downloadPath={screenshotDownloadPath(observationId)}
          downloadFilename={SCREENSHOT_FILENAME}
          onClose={() => setViewing(false)}
        />
      )}
    </li>
  );
}
