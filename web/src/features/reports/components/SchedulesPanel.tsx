import { useCallback, useEffect, useRef, useState } from "react";
import { checkedUuid, failureMessage, isAbortError } from "../../../lib/api";
import { useOrganizationScope } from "../../../lib/organizationScope";
import type { Company } from "../../companies";
import { downloadFile } from "../../evidence";
import {
  companiesSummary,
  defaultScheduleForm,
  digestLine,
  emailSummary,
  formOfSchedule,
  frequencyLabel,
  nextRunText,
  runStatusLabel,
  runSummaryLine,
} from "../api/scheduleForm";
import type { DigestMember, ReportRun, ReportSchedule, ScheduleForm } from "../api/scheduleRecords";
import {
  createSchedule,
  deleteSchedule,
  fetchRun,
  fetchRuns,
  fetchSchedules,
  runCsvPath,
  SCHEDULED_CSV_NAME,
  setDigestOptOut,
  updateSchedule,
} from "../api/schedules";
import { printDocument } from "../print";
import { ReportDocument } from "./ReportDocument";
import { ScheduleEditor } from "./ScheduleEditor";

const LOAD_FAILED = "Scheduled reports could not be loaded.";
const PRINT_DELAY_MS = 50;

export interface SchedulesPanelProps {
  companies: readonly Company[];
  onOpenChange: (changeId: string) => void;
  /** The query of the Reports route, which may carry a report link or a digest opt-out. */
  search: string;
}

function viewerLine(run: ReportRun): string {
  if (run.status === "failed") return run.errorMessage ?? "Generation failed.";
  if (run.status === "completed") return "Report content is outside the retention window. Summary metadata is kept for later digests.";
  return "This report is still pending.";
}

/** Recurring report schedules and the reports they generated, at the foot of Reports. */
export function SchedulesPanel({ companies, onOpenChange, search }: SchedulesPanelProps) {
  const scope = useOrganizationScope();
  const [schedules, setSchedules] = useState<ReportSchedule[]>([]);
  const [runs, setRuns] = useState<ReportRun[]>([]);
  const [members, setMembers] = useState<DigestMember[]>([]);
  const [canManage, setCanManage] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [form, setForm] = useState<ScheduleForm>(() => defaultScheduleForm());
  // A new object at each press of "Edit", so that each one opens the editor anew.
  const [editing, setEditing] = useState<{ id: string } | null>(null);
  const [saving, setSaving] = useState(false);
  const [openRun, setOpenRun] = useState<ReportRun | null>(null);
  // Answers that belong to an earlier organization are dropped.
  const generation = useRef(0);
  const viewerRef = useRef<HTMLDivElement | null>(null);

  // The viewer opens at the foot of a long screen: bring it into view.
  useEffect(() => {
    if (openRun !== null) viewerRef.current?.scrollIntoView?.({ block: "start" });
  }, [openRun]);

  const load = useCallback(async (signal?: AbortSignal) => {
    const forGeneration = generation.current;
    const [answer, runList] = await Promise.all([fetchSchedules(signal), fetchRuns(signal)]);
    if (forGeneration !== generation.current || signal?.aborted) return;
    setSchedules(answer.schedules);
    setCanManage(answer.canManage);
    setMembers(answer.digestMembers);
    setRuns(runList);
  }, []);

  const firstScope = useRef(scope);
  useEffect(() => {
    if (firstScope.current !== scope) {
      firstScope.current = scope;
      generation.current += 1;
      setSchedules([]);
      setMembers([]);
      setRuns([]);
      setOpenRun(null);
      setEditing(null);
      setForm(defaultScheduleForm());
    }
    const controller = new AbortController();
    setError(null);
    load(controller.signal).catch((failure: unknown) => {
      if (controller.signal.aborted || isAbortError(failure)) return;
      setError(failureMessage(failure, LOAD_FAILED));
    });
    return () => controller.abort();
  }, [scope, load]);

  // The route's links: a generated report to open, a digest to leave. Later passes win.
  useEffect(() => {
    const params = new URLSearchParams(search.startsWith("?") ? search.slice(1) : search);
    let current = true;
    const runParam = params.get("run");
    if (runParam !== null) {
      const runId = checkedUuid(runParam);
      const opened = runId === null ? Promise.reject(new Error("")) : fetchRun(runId);
      opened.then(
        (run) => current && setOpenRun(run),
        (failure: unknown) => current && !isAbortError(failure) && setError(failureMessage(failure, "This report is no longer available.")),
      );
    }
    const scheduleId = checkedUuid(params.get("schedule"));
    if (params.get("digest") === "unsubscribe" && scheduleId !== null) {
      setDigestOptOut(scheduleId, true)
        .then(() => load())
        .then(
          () => current && setNotice("You will no longer receive this digest. Change notification emails are unchanged."),
          (failure: unknown) => current && setError(failureMessage(failure, "Digest preference could not be saved.")),
        );
    }
    return () => {
      current = false;
    };
  }, [search, scope, load]);

  const restoreDefaults = () => {
    setEditing(null);
    setForm(defaultScheduleForm());
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    setNotice(null);
    try {
      if (editing !== null) {
        await updateSchedule(editing.id, form);
        setNotice("Schedule updated.");
      } else {
        await createSchedule(form);
        setNotice("Schedule created.");
      }
      restoreDefaults();
      await load();
    } catch (failure) {
      setError(failureMessage(failure, "Schedule could not be saved."));
    } finally {
      setSaving(false);
    }
  };

  const act = async (call: () => Promise<unknown>, success: string, fallback: string) => {
    try {
      await call();
      await load();
      setNotice(success);
    } catch (failure) {
      setNotice(null);
      setError(failureMessage(failure, fallback));
    }
  };

  const edit = (schedule: ReportSchedule) => {
    setForm(formOfSchedule(schedule));
    setEditing({ id: schedule.id });
    setNotice(null);
  };

  const open = (run: ReportRun) =>
    fetchRun(run.id).then(setOpenRun, (failure: unknown) => setError(failureMessage(failure, "Report could not be opened.")));

  const saveCsv = (run: ReportRun) =>
    downloadFile(runCsvPath(run.id), SCHEDULED_CSV_NAME).catch((failure: unknown) =>
      setError(failureMessage(failure, "CSV could not be downloaded.")),
    );

  const print = (run: ReportRun) =>
    fetchRun(run.id).then(
      (loaded) => {
        setOpenRun(loaded);
        window.setTimeout(() => printDocument("run"), PRINT_DELAY_MS);
      },
      (failure: unknown) => setError(failureMessage(failure, "Report could not be printed.")),
    );

  return (
    <section className="scheduled-reports" aria-labelledby="scheduled-reports-heading">
      <div className="scheduled-reports-head">
        <h2 id="scheduled-reports-heading" className="scheduled-reports-heading">
          Scheduled reports
        </h2>
        <p>
          Recurring snapshots reuse the same report calculations. Email delivery is separate and stays off until you turn it
          on. Change notification emails are configured separately in Settings.
        </p>
      </div>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
      {notice !== null && (
        <p className="company-state" role="status">
          {notice}
        </p>
      )}
      {canManage ? (
        <ScheduleEditor
          form={form}
          editing={editing}
          saving={saving}
          companies={companies}
          members={members}
          onChange={setForm}
          onSubmit={() => void save()}
          onCancel={restoreDefaults}
        />
      ) : (
        <p className="schedule-note">An administrator can create and edit report schedules.</p>
      )}
      <div className="scheduled-reports-columns">
        <section aria-labelledby="schedules-heading">
          <h3 id="schedules-heading">Schedules</h3>
          {schedules.length === 0 ? (
            <p className="company-state">No schedules yet.</p>
          ) : (
            <ul className="scheduled-report-list">
              {schedules.map((schedule) => (
                <li key={schedule.id}>
                  <strong>{schedule.name}</strong>
                  <p>{`${frequencyLabel(schedule.frequency)} · ${schedule.timeZone} · ${schedule.enabled ? "Generating" : "Generation paused"}`}</p>
                  <p>{emailSummary(schedule, members)}</p>
                  <p>{`${companiesSummary(schedule.companyIds, companies)} · Next ${nextRunText(schedule.nextRunAt)}`}</p>
                  {schedule.lastError ? <p className="company-error">{schedule.lastError}</p> : null}
                  <div className="schedule-row-actions">
                    {schedule.emailEnabled && (
                      <button
                        type="button"
                        className="quiet-button"
                        onClick={() =>
                          void act(
                            () => setDigestOptOut(schedule.id, !schedule.viewerOptedOut),
                            schedule.viewerOptedOut
                              ? "You will receive this digest again."
                              : "You opted out of this digest. Change notification emails are unchanged.",
                            "Digest preference could not be saved.",
                          )
                        }
                      >
                        {schedule.viewerOptedOut ? "Resume my digest" : "Stop emailing me"}
                      </button>
                    )}
                    {canManage && (
                      <>
                        <button type="button" className="quiet-button" onClick={() => edit(schedule)}>
                          Edit
                        </button>
                        <button
                          type="button"
                          className="quiet-button"
                          onClick={() =>
                            void act(
                              () => updateSchedule(schedule.id, { enabled: !schedule.enabled }),
                              schedule.enabled ? "Schedule paused." : "Schedule resumed.",
                              "Schedule could not be updated.",
                            )
                          }
                        >
                          {schedule.enabled ? "Pause" : "Resume"}
                        </button>
                        <button
                          type="button"
                          className="quiet-button"
                          onClick={() =>
                            void act(
                              () => deleteSchedule(schedule.id),
                              "Schedule deleted. Generated reports are kept.",
                              "Schedule could not be deleted.",
                            )
                          }
                        >
                          Delete
                        </button>
                      </>
                    )}
                  </div>
                </li>
              ))}
            </ul>
          )}
        </section>
        <section aria-labelledby="generated-heading">
          <h3 id="generated-heading">Generated reports</h3>
          {runs.length === 0 ? (
            <p className="company-state">No generated reports yet.</p>
          ) : (
            <ul className="scheduled-report-list">
              {runs.map((run) => {
                const digest = digestLine(run.digest);
                return (
                  <li key={run.id}>
                    <strong>{run.periodLabel}</strong>
                    <p>{`${runStatusLabel(run.status)} · ${frequencyLabel(run.frequency)} · ${run.timeZone}`}</p>
                    <p>{runSummaryLine(run)}</p>
                    {digest !== null && <p>{digest}</p>}
                    <div className="schedule-row-actions">
                      <button type="button" className="quiet-button" onClick={() => void open(run)}>
                        Open
                      </button>
                      <button type="button" className="quiet-button" disabled={!run.documentAvailable} onClick={() => void saveCsv(run)}>
                        CSV
                      </button>
                      <button type="button" className="quiet-button" disabled={!run.documentAvailable} onClick={() => void print(run)}>
                        Print
                      </button>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
      </div>
      {openRun !== null && (
        <div ref={viewerRef} className="scheduled-report-viewer" role="region" aria-label={`Generated report ${openRun.periodLabel}`}>
          <div className="scheduled-report-viewer-toolbar no-print">
            <p>{`${openRun.periodLabel} · ${runStatusLabel(openRun.status)}`}</p>
            <button type="button" className="quiet-button" onClick={() => setOpenRun(null)}>
              Close
            </button>
          </div>
          {openRun.document ? (
            <ReportDocument report={openRun.document} onOpenChange={onOpenChange} onEvidenceError={setError} />
          ) : (
            <p className="company-state">{viewerLine(openRun)}</p>
          )}
        </div>
      )}
    </section>
  );
}
