import { useEffect, useRef, useState } from "react";
import { failureMessage, isAbortError } from "../../../lib/api";
import { DashboardSessionCache } from "../api/sessionCache";
import { DASHBOARD_LOAD_FAILED, fetchDashboard } from "../api/dashboard";
import { buildDashboardView, kindColour } from "../api/dashboardView";
import type { DashboardChangeRow, DashboardView } from "../api/records";
import { ChangeTypesDonut, DayBars, Sparkline } from "./DashboardCharts";

type Status = "loading" | "ready" | "error";

function TryAgain({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div className="company-state" role="alert">
      <p className="company-error">{message}</p>
      <button type="button" className="quiet-button" onClick={onRetry}>
        Try again
      </button>
    </div>
  );
}

/** The dashboard: the last view at once from the session cache, a fresh one when it arrives. */
export function DashboardScreen({ onOpenChange }: { onOpenChange: (id: string) => void }) {
  const [view, setView] = useState<DashboardView | undefined>(() => DashboardSessionCache.dashboardView.get());
  const [status, setStatus] = useState<Status>(() => (view ? "ready" : "loading"));
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const viewRef = useRef(view);
  viewRef.current = view;

  useEffect(() => {
    const controller = new AbortController();
    if (!viewRef.current) {
      setStatus("loading");
      setError(null);
    }
    fetchDashboard(controller.signal).then(
      (summary) => {
        if (controller.signal.aborted) return;
        const next = buildDashboardView(summary);
        DashboardSessionCache.dashboardView.set(next);
        setView(next);
        setStatus("ready");
        setError(null);
      },
      (failure: unknown) => {
        if (controller.signal.aborted || isAbortError(failure)) return;
        setError(failureMessage(failure, DASHBOARD_LOAD_FAILED));
        setStatus(viewRef.current ? "ready" : "error");
      },
    );
    return () => controller.abort();
  }, [attempt]);

  const retry = () => setAttempt((n) => n + 1);

  if (status !== "ready" || !view) {
    return (
      <section className="dashboard company-screen">
        <header className="page-head">
          <div>
            <h1>Dashboard</h1>
          </div>
        </header>
        {status === "error" && error !== null ? (
          <TryAgain message={error} onRetry={retry} />
        ) : (
          <div className="company-state" role="status">
            Loading dashboard…
          </div>
        )}
      </section>
    );
  }

  return (
    <section className="dashboard">
      <header className="page-head">
        <div>
          <h1>Dashboard</h1>
          <p>{view.context}</p>
        </div>
        <span className="range">{view.rangeLabel}</span>
      </header>
      {error !== null && <TryAgain message={error} onRetry={retry} />}
      <section className="metrics" aria-label="Summary">
        {view.metrics.map((metric) => (
          <article key={metric.id} className={metric.id === "changes" ? "metric metric-emphasis" : "metric"}>
            <p className="metric-label">{metric.label}</p>
            <p className="metric-value">{metric.value}</p>
            <p className="metric-delta">
              {metric.delta} <span className="metric-note">{metric.note}</span>
            </p>
          </article>
        ))}
      </section>
      <div className="dashboard-grid">
        <section className="panel panel-primary" aria-labelledby="dashboard-recent">
          <h2 id="dashboard-recent">Recent Meaningful Changes</h2>
          {view.changes.length === 0 ? (
            <p className="company-state">No meaningful changes in the last 7 days.</p>
          ) : (
            <ol className="changes">
              {view.changes.map((row) => (
                <ChangeRow key={row.id} row={row} onOpenChange={onOpenChange} />
              ))}
            </ol>
          )}
        </section>
        <div className="support">
          <CompaniesPanel view={view} />
          <section className="panel" aria-labelledby="dashboard-types">
            <h2 id="dashboard-types">Change Types</h2>
            {view.changeTypes.reduce((sum, t) => sum + t.count, 0) === 0 ? (
              <p className="company-state">No changes in the last 7 days.</p>
            ) : (
              <ChangeTypesDonut types={view.changeTypes} />
            )}
          </section>
          <section className="panel" aria-labelledby="dashboard-timeline">
            <h2 id="dashboard-timeline">Activity Timeline</h2>
            <DayBars days={view.dailyCounts} />
            {view.changes.length === 0 && <p className="company-state">No changes in the last 7 days.</p>}
            <ol className="timeline">
              {view.activity.map((entry) => (
                <li key={entry.id}>
                  <span className="timeline-dot" aria-hidden="true" style={{ background: kindColour(entry.kind) }} />
                  <span className="timeline-ago">{entry.ago}</span> <span className="timeline-text">{entry.text}</span>
                </li>
              ))}
            </ol>
          </section>
        </div>
      </div>
    </section>
  );
}

function ChangeRow({ row, onOpenChange }: { row: DashboardChangeRow; onOpenChange: (id: string) => void }) {
  return (
    <li className="change">
      <div className="change-copy">
        <p className="change-meta">
          <span className="kind" style={{ color: kindColour(row.kind) }}>
            {row.kindLabel}
          </span>
          <span>{row.company}</span>
          <span>{row.ago}</span>
        </p>
        <button type="button" className="change-title" onClick={() => onOpenChange(row.id)}>
          {row.title}
        </button>
        <p className="change-path">{row.path}</p>
      </div>
      <div className="compare" role="group" aria-label={`${row.before} to ${row.after}`}>
        <figure className="snap">
          <figcaption>Before</figcaption>
          <p>{row.before}</p>
        </figure>
        <svg className="compare-arrow" viewBox="0 0 24 12" width="24" height="12" aria-hidden="true">
          <path d="M0 6h20M16 1.5 22 6l-6 4.5" fill="none" stroke="currentColor" strokeWidth="1.4" />
        </svg>
        <figure className="snap snap-after">
          <figcaption>After</figcaption>
          <p>{row.after}</p>
        </figure>
      </div>
    </li>
  );
}

function CompaniesPanel({ view }: { view: DashboardView }) {
  const withChanges = view.companies.filter((company) => company.changes > 0).length;
  return (
    <section className="panel" aria-labelledby="dashboard-companies">
      <div className="panel-head">
        <h2 id="dashboard-companies">Companies</h2>
        <span>
          {view.companies.length === 0 ? "None monitored" : `${withChanges} with changes of ${view.companiesMonitored} monitored`}
        </span>
      </div>
      {view.companies.length === 0 ? (
        <p className="company-state">No companies are monitored yet.</p>
      ) : (
        <ul className="companies">
          {view.companies.map((company) => (
            <li key={company.id} className="company-activity-row">
              <div>
                <strong>{company.name}</strong>
                <p className="company-domain">{company.domain}</p>
              </div>
              <Sparkline trend={company.trend} kind={company.latestKind} />
              <span>{`${company.changes} in 7 days`}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
