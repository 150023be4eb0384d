import { useCallback, useId, useRef, useState } from "react";
import { HelpLink } from "../../../components/HelpLink";
import { failureMessage, isAbortError } from "../../../lib/api";
import { formatDateTime } from "../../../lib/format";
import { usePoll } from "../../../lib/hooks/usePoll";
import { useOrganizationScope } from "../../../lib/organizationScope";
import { changePath } from "../../../lib/inPageRoutes";
import { captureEvidence, downloadFile, ScreenshotViewer } from "../../evidence";
import {
  GEOGRAPHIC_LOAD_FAILED,
  loadGeographicCapture,
  queueGeographicCapture,
  removeGeographicSchedule,
  saveGeographicSchedule,
  type GeographicCaptureJob,
  type GeographicCaptureState,
  type GeographicSchedule,
  type ScheduleChange,
} from "../api/geographic";
import { captureRunning, formInterval, intervalLabel, intervalOptions, keptCountry, scheduleFor, scheduleToSave } from "../model/schedules";

export const GEOGRAPHIC_POLL_MS = 5000;
const EVIDENCE_FAILED = "Evidence could not be downloaded.";

export interface GeographicMonitor {
  id: string;
  url: string;
  /** Monitoring runs (and, on the company screen, the company is active). */
  active: boolean;
}

const ARTIFACTS = [
  { label: "Rendered text", kind: "text" },
  { label: "HTML source", kind: "source" },
  { label: "Extraction", kind: "extraction" },
] as const;

// The select's value for an interval; null (on demand only) has a text of its own.
const intervalValue = (value: number | null) => (value === null ? "none" : String(value));
const parseInterval = (text: string) => (text === "none" ? null : Number(text));

export function GeographicCapturePanel({ monitor }: { monitor: GeographicMonitor }) {
  const scope = useOrganizationScope();
  const key = `${scope}:${monitor.id}`;
  const [held, setHeld] = useState<{ key: string; state: GeographicCaptureState } | null>(null);
  const [statusKey, setStatusKey] = useState(key);
  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [reloads, setReloads] = useState(0);
  const [captureCountry, setCaptureCountry] = useState("");
  const [scheduleCountry, setScheduleCountry] = useState("");
  const [picked, setPicked] = useState<{ country: string; intervalMs: number | null } | null>(null);
  const [openJob, setOpenJob] = useState<GeographicCaptureJob | null>(null);
  // The first load after a change must not join a read that was sent before the change.
  const freshNext = useRef(false);
  const headingId = useId();
  const countryId = useId();
  const intervalId = useId();
  const captureId = useId();

  if (statusKey !== key) {
    setStatusKey(key);
    setStatus(null);
    setError(null);
  }

  const tick = useCallback(
    async (signal: AbortSignal) => {
      const fresh = freshNext.current;
      freshNext.current = false;
      try {
        const state = await loadGeographicCapture(monitor.id, signal, fresh);
        if (signal.aborted) return;
        setHeld({ key, state });
        setError(null);
        setCaptureCountry((choice) => keptCountry(choice, state.countries));
        setScheduleCountry((choice) => keptCountry(choice, state.countries));
      } catch (failure) {
        if (signal.aborted || isAbortError(failure)) return;
        setError(GEOGRAPHIC_LOAD_FAILED);
      }
    },
    [key, monitor.id],
  );
  usePoll(tick, { intervalMs: GEOGRAPHIC_POLL_MS, key: `${key}\n${reloads}`, immediate: true });

  const reload = () => {
    freshNext.current = true;
    setError(null);
    setReloads((n) => n + 1);
  };

  const answer = held && held.key === key ? held.state : null;
  const canAct = answer !== null && answer.canManage && monitor.active;
  const countryName = (code: string) => answer?.countries.find((c) => c.code === code)?.name ?? code;

  const act = async (run: () => Promise<string | null>, success: (message: string | null) => string | null, fallback: string) => {
    setSaving(true);
    setError(null);
    try {
      const message = await run();
      setStatus(success(message));
      reload();
    } catch (failure) {
      if (!isAbortError(failure)) setError(failureMessage(failure, fallback));
    } finally {
      setSaving(false);
    }
  };

  const capture = (country: string) =>
    act(() => queueGeographicCapture(monitor.id, country), (message) => message, "Geographic Capture could not be queued.");
  const saveSchedule = (change: ScheduleChange, statusText: string, fallback: string) =>
    act(() => saveGeographicSchedule(change, fallback), () => statusText, fallback);
  const toggle = (schedule: GeographicSchedule) =>
    saveSchedule(
      { monitorId: monitor.id, country: schedule.country, intervalMs: schedule.intervalMs, enabled: !schedule.enabled },
      schedule.enabled ? "Schedule paused." : "Schedule resumed.",
      "Geographic schedule could not be updated.",
    );
  const remove = (schedule: GeographicSchedule) =>
    act(
      () => removeGeographicSchedule(schedule.id, monitor.id),
      () => "Geographic schedule removed. Historical evidence is kept.",
      "Geographic schedule could not be removed.",
    );
  const download = (path: string, filename: string) => {
    setError(null);
    downloadFile(path, filename).catch(() => setError(EVIDENCE_FAILED));
  };

  const schedules = answer?.schedules ?? [];
  const interval = formInterval(schedules, scheduleCountry, picked);
  const existing = scheduleFor(schedules, scheduleCountry);
  const captureBlocked = answer !== null && captureRunning(answer.jobs, captureCountry);
  const openEvidence = openJob ? captureEvidence({ kind: "geographic", id: openJob.id, country: openJob.country }) : null;

  return (
    <section className="panel geographic-panel" aria-labelledby={headingId}>
      <div className="panel-head">
        <div>
          <h3 id={headingId}>Geographic Capture</h3>
          <p className="monitor-url">{monitor.url}</p>
          <p className="context-help">
            <HelpLink articleId="what-geographic-capture-does">About Geographic Capture</HelpLink>
          </p>
        </div>
        <button type="button" className="quiet-button" onClick={reload}>
          Refresh
        </button>
      </div>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
      {status && (
        <p className="geographic-status" role="status">
          {status}
        </p>
      )}
      {answer === null && error === null && <p className="company-state">Loading locations and captures…</p>}
      {answer !== null && (
        <>
          <h4 className="geographic-section-title">Scheduled monitoring</h4>
          <p className="geographic-note">
            Add countries to this monitored page. Each country keeps its own interval and its own line of captures.
          </p>
          {schedules.length === 0 ? (
            <p>No scheduled countries yet. One-time captures remain available below.</p>
          ) : (
            <ul className="geographic-schedules">
              {schedules.map((schedule) => (
                <li key={schedule.id}>
                  <div className="geographic-line">
                    <strong>{countryName(schedule.country)}</strong> · {intervalLabel(schedule.intervalMs)} ·{" "}
                    {schedule.enabled ? "Enabled" : "Paused"}
                  </div>
                  {schedule.enabled && schedule.nextRunAt && <p>Next check {formatDateTime(schedule.nextRunAt)}</p>}
                  {canAct && (
                    <span className="geographic-schedule-actions">
                      <button type="button" className="quiet-button" disabled={saving} onClick={() => void toggle(schedule)}>
                        {schedule.enabled ? "Pause" : "Resume"}
                      </button>
                      <button type="button" className="quiet-button" disabled={saving} onClick={() => void remove(schedule)}>
                        Remove
                      </button>
                    </span>
                  )}
                </li>
              ))}
            </ul>
          )}
          {canAct && (
            <div className="geographic-controls geographic-schedule-controls">
              <label htmlFor={countryId}>Country</label>
              <select id={countryId} value={scheduleCountry} disabled={saving} onChange={(e) => setScheduleCountry(e.target.value)}>
                {answer.countries.map((c) => (
                  <option key={c.code} value={c.code}>
                    {c.name}
                    {scheduleFor(schedules, c.code) ? " (configured)" : ""}
                  </option>
                ))}
              </select>
              <label htmlFor={intervalId}>Interval</label>
              <select
                id={intervalId}
                value={intervalValue(interval)}
                disabled={saving}
                onChange={(e) => setPicked({ country: scheduleCountry, intervalMs: parseInterval(e.target.value) })}
              >
                {intervalOptions(interval).map((o) => (
                  <option key={intervalValue(o.value)} value={intervalValue(o.value)}>
                    {o.label}
                  </option>
                ))}
              </select>
              <button
                type="button"
                className="primary-button"
                disabled={saving || scheduleCountry === ""}
                onClick={() =>
                  void saveSchedule(
                    scheduleToSave(schedules, monitor.id, scheduleCountry, interval),
                    "Scheduled geographic monitoring saved.",
                    "Geographic schedule could not be saved.",
                  )
                }
              >
                {saving ? "Saving…" : existing ? "Update schedule" : "Add schedule"}
              </button>
            </div>
          )}
          <h4 className="geographic-section-title">One-time capture</h4>
          <div className="geographic-controls">
            <label htmlFor={captureId}>Capture from</label>
            <select
              id={captureId}
              value={captureCountry}
              disabled={saving || !canAct}
              onChange={(e) => setCaptureCountry(e.target.value)}
            >
              {answer.countries.map((c) => (
                <option key={c.code} value={c.code}>
                  {c.name}
                </option>
              ))}
            </select>
            <button
              type="button"
              className="primary-button"
              disabled={saving || !canAct || captureCountry === "" || captureBlocked}
              onClick={() => void capture(captureCountry)}
            >
              {saving ? "Queuing…" : "Capture from selected country"}
            </button>
          </div>
          {answer.countries.length === 0 && <p>Capture locations are temporarily unavailable.</p>}
          {!monitor.active && <p>Monitoring is paused or ended. Evidence captured earlier remains available below.</p>}
          {!answer.canManage && <p>An administrator can manage schedules and captures. You can view retained evidence below.</p>}
          <p className="geographic-note">
            One manual request per page and country every five minutes. Country baselines stay independent from standard monitoring.
          </p>
          <p className="geographic-note">Completed captures stay in Capture History.</p>
          {answer.jobs.length === 0 ? (
            <p>No Geographic Captures for this page yet.</p>
          ) : (
            <ul className="geographic-results">
              {answer.jobs.map((job) => {
                const evidence = captureEvidence({ kind: "geographic", id: job.id, country: job.country });
                return (
                  <li key={job.id}>
                    <div className="geographic-line">
                      <strong>{countryName(job.country)}</strong> · {job.status}
                      {job.trigger !== undefined && <> · {job.trigger === "scheduled" ? "Scheduled" : "On demand"}</>}
                      {job.outcome && <> · {job.outcome}</>}
                    </div>
                    {job.message && <p>{job.message}</p>}
                    {job.capturedAt && (
                      <p>
                        Captured {formatDateTime(job.capturedAt)} · Observed country: {job.observedCountry ?? ""}
                      </p>
                    )}
                    {job.evidenceAvailable && (
                      <p className="evidence-actions">
                        <button type="button" className="quiet-button" onClick={() => setOpenJob(job)}>
                          Screenshot
                        </button>
                        {ARTIFACTS.map((a) => (
                          <button
                            key={a.kind}
                            type="button"
                            className="quiet-button"
                            onClick={() => download(evidence.files[a.kind].path, evidence.files[a.kind].filename)}
                          >
                            {a.label}
                          </button>
                        ))}
                        {job.changeId && (
                          <a className="quiet-button" href={changePath(encodeURIComponent(job.changeId))}>
                            View change
                          </a>
                        )}
                      </p>
                    )}
                    {job.status === "failed" && canAct && (
                      <button type="button" className="quiet-button" disabled={saving} onClick={() => void capture(job.country)}>
                        Retry {job.country}
                      </button>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
      {openEvidence && openJob && (
        <ScreenshotViewer
          pageUrl={openJob.url}
          capturedAt={openJob.capturedAt}
          imagePath={openEvidence.files.screenshot.path}
          downloadPath={openEvidence.files.screenshot.path}
          downloadFilename={openEvidence.files.screenshot.filename}
          onClose={() => setOpenJob(null)}
        />
      )}
    </section>
  );
}
