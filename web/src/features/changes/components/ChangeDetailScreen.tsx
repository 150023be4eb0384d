import { useEffect } from "react";
import { LoadStateView } from "../../../components/LoadStateView";
import { trackEvent } from "../../../lib/analytics";
import { ApiError, checkedUuid } from "../../../lib/api";
import { formatDateTime } from "../../../lib/format";
import { useLoad } from "../../../lib/hooks/useLoad";
import { EvidenceDownloads } from "../../evidence";
import { AnalysisSection } from "../../intelligence";
import { CHANGE_FAILED, fetchChange } from "../api/changes";
import type { ChangeDetail } from "../api/records";
import { changeFacetLabels } from "../facets";
import { ScreenshotFigure } from "./ScreenshotFigure";
import { StructuredChangesSection } from "./StructuredChangesSection";
import { TextDiff } from "./TextDiff";

export interface ChangeDetailScreenProps {
  /** The id as the route carries it; it is checked before it reaches a path. */
  changeId: string;
  onChanges: () => void;
  onOpenCompany: (companyId: string) => void;
}

function loadChange(changeId: string, signal: AbortSignal): Promise<ChangeDetail> {
  const checked = checkedUuid(changeId);
  return checked === null ? Promise.reject(new ApiError(CHANGE_FAILED, 0)) : fetchChange(checked, signal);
}

export function ChangeDetailScreen({ changeId, onChanges, onOpenCompany }: ChangeDetailScreenProps) {
  const { state, retry } = useLoad((signal) => loadChange(changeId, signal), changeId, CHANGE_FAILED);

  useEffect(() => {
    if (state.status !== "ready") return;
    const change = state.data;
    trackEvent("change_viewed", { eventId: `change_viewed:${change.id}`, action: "view_change", outcome: "viewed" });
    if (change.intelligence.interpretation === "current" && change.intelligence.events.length > 0) {
      trackEvent("intelligence_viewed", {
        eventId: `intelligence_viewed:${change.id}`,
        action: "view_intelligence",
        outcome: "viewed",
      });
    }
  }, [state]);

  return (
    <section className="change-detail">
      <header className="page-head">
        <div>
          <h1>Change</h1>
          <p>Factual difference between two retained observations.</p>
        </div>
        <div className="page-head-actions">
          <button type="button" className="quiet-button" onClick={onChanges}>
            Changes
          </button>
        </div>
      </header>
      <LoadStateView state={state} loadingText="Loading change…" retry={retry}>
        {(change) => <ChangeBody key={change.id} change={change} onOpenCompany={onOpenCompany} />}
      </LoadStateView>
    </section>
  );
}

function ChangeBody({ change, onOpenCompany }: { change: ChangeDetail; onOpenCompany: (companyId: string) => void }) {
  const { factualPayload: facts, before, after } = change;
  const beforeLabel = `Before ${formatDateTime(before.capturedAt)}`;
  const afterLabel = `After ${formatDateTime(after.capturedAt)}`;
  return (
    <div className="change-body">
      <div className="panel change-facts">
        <div className="change-companies">
          {change.companies.map((company) => (
            <button key={company.id} type="button" className="quiet-button" onClick={() => onOpenCompany(company.id)}>
              {company.name}
            </button>
          ))}
        </div>
        <p className="change-url">{change.canonicalUrl}</p>
        {change.country ? <p>Geographic capture from {change.country}</p> : null}
        <p className="change-time">Retained {formatDateTime(change.createdAt)}</p>
        <ul className="change-facets">
          {changeFacetLabels({ facets: change.facets, before, after }).map((label) => (
            <li key={label}>{label}</li>
          ))}
        </ul>
        <dl className="change-sides">
          <dt>Before capture</dt>
          <dd>{formatDateTime(before.capturedAt)}</dd>
          <dt>After capture</dt>
          <dd>{formatDateTime(after.capturedAt)}</dd>
          <dt>HTTP status</dt>
          <dd>
            {before.httpStatus} → {after.httpStatus}
          </dd>
          <dt>Final URL</dt>
          <dd>
            {before.finalUrl} → {after.finalUrl}
          </dd>
        </dl>
        {facts.http_status ? (
          <p>
            HTTP status changed from {facts.http_status.before} to {facts.http_status.after}.
          </p>
        ) : null}
        {facts.final_url ? (
          <p>
            Final URL changed from {facts.final_url.before} to {facts.final_url.after}.
          </p>
        ) : null}
      </div>
      {facts.text ? <TextDiff text={facts.text} /> : null}
      <section className="panel" aria-label="Before and after screenshots">
        <div className="shot-compare">
          <ScreenshotFigure key={`before:${before.id}`} side="Before" observation={before} pageUrl={change.canonicalUrl} />
          <ScreenshotFigure key={`after:${after.id}`} side="After" observation={after} pageUrl={change.canonicalUrl} />
        </div>
      </section>
      <section className="panel change-evidence" aria-label="Download evidence">
        <div className="panel-head">
          <h2>Evidence</h2>
        </div>
        <EvidenceDownloads observationId={before.id} label={beforeLabel} pageUrl={change.canonicalUrl} capturedAt={before.capturedAt} />
        <EvidenceDownloads observationId={after.id} label={afterLabel} pageUrl={change.canonicalUrl} capturedAt={after.capturedAt} />
      </section>
      <StructuredChangesSection structured={change.structuredChanges} />
      <AnalysisSection intelligence={change.intelligence} />
    </div>
  );
}
