import { useEffect, useRef, useState } from "react";
import { failureMessage, isAbortError } from "../../../lib/api";
import { offsetMinutes } from "../../../lib/format";
import { useOrganizationScope } from "../../../lib/organizationScope";
import { listActiveCompanies, type Company } from "../../companies";
import { downloadFile } from "../../evidence";
import type { PeriodReport } from "../api/records";
import { EXPORT_FAILED, fetchReport, REPORT_CSV_NAME, REPORT_LOAD_FAILED } from "../api/reports";
import {
  initialReportQuery,
  INVALID_RANGE,
  isReportRangeValid,
  REPORT_PRESETS,
  reportPath,
  type ReportPreset,
  type ReportQuery,
} from "../api/reportQuery";
import { printDocument } from "../print";
import { ReportDocument } from "./ReportDocument";
import { SchedulesPanel } from "./SchedulesPanel";

interface ShownReport {
  report: PeriodReport;
  /** The request path it was loaded from: the export saves this very report. */
  path: string;
  scope: string;
}

export interface ReportsScreenProps {
  search: string;
  onOpenChange: (changeId: string) => void;
}

const presetText = (preset: ReportPreset) => (preset === "custom" ? "Custom" : `${preset} days`);

/** Period reports of the organization, with export, print and the schedules panel below. */
export function ReportsScreen({ search, onOpenChange }: ReportsScreenProps) {
  const scope = useOrganizationScope();
  const [query, setQuery] = useState<ReportQuery>(() => initialReportQuery(Date.now(), offsetMinutes()));
  const [companies, setCompanies] = useState<Company[]>([]);
  const [shown, setShown] = useState<ShownReport | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [exportError, setExportError] = useState<string | null>(null);
  const [queryScope, setQueryScope] = useState(scope);

  // An organization switch forgets the shown report and the company choice; preset and dates stay.
  if (queryScope !== scope) {
    setQueryScope(scope);
    setShown(null);
    setQuery((current) => ({ ...current, companyId: "" }));
  }

  const valid = isReportRangeValid(query);
  const path = valid ? reportPath(query, offsetMinutes()) : null;
  const report = shown !== null && shown.scope === scope ? shown : null;

  useEffect(() => {
    const controller = new AbortController();
    listActiveCompanies(controller.signal).then(
      (list) => setCompanies(list),
      (error: unknown) => {
        if (!controller.signal.aborted && !isAbortError(error)) setCompanies([]);
      },
    );
    return () => controller.abort();
  }, [scope]);

  const pathForScope = queryScope === scope ? path : null;
  useEffect(() => {
    if (pathForScope === null) return;
    const controller = new AbortController();
    setLoadError(null);
    fetchReport(pathForScope, controller.signal).then(
      (loaded) => {
        if (!controller.signal.aborted) setShown({ report: loaded, path: pathForScope, scope });
      },
      (error: unknown) => {
        if (controller.signal.aborted || isAbortError(error)) return;
        setLoadError(failureMessage(error, REPORT_LOAD_FAILED));
      },
    );
    return () => controller.abort();
  }, [pathForScope, scope]);

  const exportCsv = () => {
    setExportError(null);
    if (!valid || report === null) return;
    downloadFile(`${report.path}&format=csv`, REPORT_CSV_NAME).catch((error: unknown) =>
      setExportError(failureMessage(error, EXPORT_FAILED)),
    );
  };

  const choosePreset = (preset: ReportPreset) => setQuery((current) => ({ ...current, preset }));
  const evidenceError = useRef((message: string) => setExportError(message)).current;

  return (
    <section className="reports-screen">
      <header className="page-head">
        <div>
          <h1>Reports</h1>
          <p>Monitoring, changes, intelligence, and geographic captures for this organization.</p>
        </div>
        <div className="page-head-actions reports-toolbar">
          <button type="button" className="quiet-button" disabled={report === null} onClick={exportCsv}>
            Export CSV
          </button>
          <button type="button" className="primary-button" disabled={report === null} onClick={() => printDocument("report")}>
            Print
          </button>
        </div>
      </header>

      <div className="reports-toolbar report-filters">
        <div className="report-presets" role="group" aria-label="Reporting period">
          {REPORT_PRESETS.map((preset) => (
            <button
              key={String(preset)}
              type="button"
              className={query.preset === preset ? "primary-button" : "quiet-button"}
              aria-pressed={query.preset === preset}
              onClick={() => choosePreset(preset)}
            >
              {presetText(preset)}
            </button>
          ))}
        </div>
        {query.preset === "custom" && (
          <div className="report-dates">
            <label>
              From{" "}
              <input
                type="date"
                value={query.from}
                onChange={(event) => setQuery((current) => ({ ...current, from: event.target.value }))}
              />
            </label>
            <label>
              To{" "}
              <input
                type="date"
                value={query.to}
                onChange={(event) => setQuery((current) => ({ ...current, to: event.target.value }))}
              />
            </label>
          </div>
        )}
        <label>
          Company{" "}
          <select
            value={query.companyId}
            onChange={(event) => setQuery((current) => ({ ...current, companyId: event.target.value }))}
          >
            <option value="">All companies</option>
            {companies.map((company) => (
              <option key={company.id} value={company.id}>
                {company.name}
              </option>
            ))}
          </select>
        </label>
      </div>

      {!valid && (
        <p className="company-error" role="alert">
          {INVALID_RANGE}
        </p>
      )}
      {loadError !== null && (
        <p className="company-error" role="alert">
          {loadError}
        </p>
      )}
      {exportError !== null && (
        <p className="company-error" role="alert">
          {exportError}
        </p>
      )}
      {report === null && loadError === null && valid && (
        <p className="company-state" role="status">
          Loading report…
        </p>
      )}
      {report !== null && <ReportDocument report={report.report} onOpenChange={onOpenChange} onEvidenceError={evidenceError} />}

      <SchedulesPanel companies={companies} onOpenChange={onOpenChange} search={search} />
    </section>
  );
}
