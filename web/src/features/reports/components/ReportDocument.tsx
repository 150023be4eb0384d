import { failureMessage } from "../../../lib/api";
import { changeFacetLabels } from "../../changes";
import { captureEvidence, downloadFile } from "../../evidence";
import { categoryLabel, confidenceLabel, importanceClass, importanceLabel, importanceOrder, kindTexts } from "../../intelligence";
import type { PeriodReport, ReportCapture, ReportChange, ReportFinding, ReportIntelligence } from "../api/records";
import {
  chartDayLabelled,
  chartShown,
  countryName,
  reportChartDate,
  reportNumber,
  reportTableDate,
  reportTimestamp,
} from "../api/reportFormat";

export const EVIDENCE_DOWNLOAD_FAILED = "Evidence could not be downloaded.";
const RETENTION_LINE = "Evidence is outside the retention window.";

export interface ReportDocumentProps {
  report: PeriodReport;
  onOpenChange: (changeId: string) => void;
  onEvidenceError: (message: string) => void;
}

const companyNames = (companies: readonly { name: string }[]) => companies.map((c) => c.name).join(", ");

function ImportanceBadge({ importance }: { importance: string }) {
  return <span className={importanceClass(importance)}>{importanceLabel(importance)}</span>;
}

/** The printable monitoring report of one period. */
export function ReportDocument({ report, onOpenChange, onEvidenceError }: ReportDocumentProps) {
  const { summary, truncation } = report;
  const truncated = truncation.changes || truncation.intelligence || truncation.geographic;
  const cards: [string, number, string, boolean][] = [
    ["Pages monitored", summary.pagesMonitored, "During this period", false],
    ["Checks performed", summary.checksPerformed, "Completed and failed", false],
    ["Failed checks", summary.failedChecks, "Need attention", summary.failedChecks > 0],
    ["Changes detected", summary.changesDetected, "Retained differences", false],
    ["Intelligence findings", summary.intelligenceEvents, "Stored readings", false],
    ["Geographic captures", summary.geographicCaptures, "Requested captures", false],
  ];
  return (
    <article className="reports-document">
      <header className="report-masthead">
        <p className="report-kicker">Quorvane</p>
        <h2>Monitoring report</h2>
        <p>{`${report.company === null ? "All companies" : report.company.name} · ${report.periodLabel}`}</p>
        <p className="report-generated">{`Generated ${reportTimestamp(report.generatedAt)}`}</p>
      </header>

      <section className="report-section">
        <h3>Executive summary</h3>
        <p className="report-lead">
          Counts include pages monitored for any part of this period, including pages whose monitoring has since ended.
          Checks are completed and failed page checks. Baselines and skipped attempts are omitted.
        </p>
        <div className="metrics" role="group" aria-label="Summary">
          {cards.map(([label, value, note, emphasised]) => (
            <div key={label} className={emphasised ? "metric metric-emphasis" : "metric"}>
              <p className="metric-label">{label}</p>
              <p className="metric-value">{reportNumber(value)}</p>
              <p className="metric-delta">{note}</p>
            </div>
          ))}
        </div>
        {truncated && (
          <p className="report-truncation">
            {`A listed section includes the first ${reportNumber(truncation.limit)} rows. Later rows were omitted. Summary counts include every matching row.`}
          </p>
        )}
      </section>

      <MonitoringActivity days={report.days} />

      <section className="report-section">
        <h3>Changes</h3>
        <p className="report-lead">
          Retained differences in this period. Classification appears when a stored intelligence reading is visible to this
          organization.
        </p>
        {truncation.changes && (
          <p className="report-truncation">{`Showing ${reportNumber(report.changes.length)} of ${reportNumber(summary.changesDetected)} changes.`}</p>
        )}
        {report.changes.length === 0 ? (
          <p className="company-state">No retained changes in this period.</p>
        ) : (
          <ol className="report-list">
            {report.changes.map((change) => (
              <ChangeRow key={change.id} change={change} onOpenChange={onOpenChange} />
            ))}
          </ol>
        )}
      </section>

      <section className="report-section">
        <h3>Intelligence findings</h3>
        <p className="report-lead">Stored readings for this period. This report does not request a new analysis.</p>
        {truncation.intelligence && (
          <p className="report-truncation">{`Showing ${reportNumber(report.intelligence.length)} of ${reportNumber(summary.intelligenceEvents)} findings.`}</p>
        )}
        {report.intelligence.length === 0 ? (
          <p className="company-state">No intelligence findings in this period.</p>
        ) : (
          <ol className="report-list">
            {report.intelligence.map((finding) => (
              <FindingRow key={finding.id} finding={finding} onOpenChange={onOpenChange} />
            ))}
          </ol>
        )}
      </section>

      <section className="report-section">
        <h3>Geographic observations</h3>
        <p className="report-lead">
          Each row is one Geographic Capture requested by this organization, recorded from the selected location.
        </p>
        {truncation.geographic && (
          <p className="report-truncation">{`Showing ${reportNumber(report.geographic.length)} of ${reportNumber(summary.geographicCaptures)} captures.`}</p>
        )}
        {report.geographic.length === 0 ? (
          <p className="company-state">No geographic captures in this period.</p>
        ) : (
          <ol className="report-list">
            {report.geographic.map((capture) => (
              <CaptureRow key={capture.id} capture={capture} onEvidenceError={onEvidenceError} />
            ))}
          </ol>
        )}
      </section>
    </article>
  );
}

function MonitoringActivity({ days }: { days: PeriodReport["days"] }) {
  const chart = chartShown(days.length);
  const max = Math.max(1, ...days.flatMap((day) => [day.checks, day.changes]));
  const height = (count: number) => `${(Math.max(0, count) / max) * 100}%`;
  return (
    <section className="report-section">
      <h3>Monitoring activity</h3>
      {chart && (
        <>
          <div className="report-bars" role="img" aria-label="Checks and changes by day">
            {days.map((day, i) => (
              <div key={`${day.date}-${i}`} className="report-bar">
                <div className="report-bar-pair">
                  <span className="report-bar-checks" style={{ height: height(day.checks) }} />
                  <span className="report-bar-changes" style={{ height: height(day.changes) }} />
                </div>
                <span className="report-bar-label">{chartDayLabelled(i, days.length) ? reportChartDate(day.date) : ""}</span>
              </div>
            ))}
          </div>
          <p className="report-legend">
            <span>
              <span className="report-swatch report-swatch-checks" aria-hidden="true" /> Checks
            </span>
            <span>
              <span className="report-swatch report-swatch-changes" aria-hidden="true" /> Changes
            </span>
          </p>
        </>
      )}
      <table className={chart ? "report-days report-days-print" : "report-days"}>
        <caption>Daily monitoring counts</caption>
        <thead>
          <tr>
            <th scope="col">Date</th>
            <th scope="col">Checks</th>
            <th scope="col">Changes</th>
          </tr>
        </thead>
        <tbody>
          {days.map((day, i) => (
            <tr key={`${day.date}-${i}`}>
              <td>{reportTableDate(day.date)}</td>
              <td>{reportNumber(day.checks)}</td>
              <td>{reportNumber(day.changes)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

function FindingItem({ finding }: { finding: ReportFinding }) {
  const texts = kindTexts(finding.deterministic);
  return (
    <li className="report-finding">
      <p className="intelligence-meta">
        <ImportanceBadge importance={finding.importance} />
        {` · ${categoryLabel(finding.category)} · ${finding.title} · ${texts.tag}`}
      </p>
      <p>{finding.summary}</p>
      <p>{`${texts.analysisLead}${finding.analysis}`}</p>
      <p>{confidenceLabel(finding.confidence)}</p>
    </li>
  );
}

function ChangeRow({ change, onOpenChange }: { change: ReportChange; onOpenChange: (id: string) => void }) {
  const signals = changeFacetLabels({
    facets: change.facets,
    before: { httpStatus: change.beforeHttpStatus },
    after: { httpStatus: change.afterHttpStatus },
  }).join(" · ");
  // Without findings the change's own classification stands alone; absent parts are left out.
  const classification = [change.category === null ? null : categoryLabel(change.category), change.title]
    .filter((part): part is string => part !== null)
    .join(" · ");
  return (
    <li className="report-row">
      <p className="history-companies">{change.companies.length === 0 ? "Monitored page" : companyNames(change.companies)}</p>
      <p className="history-url">{change.canonicalUrl}</p>
      <p className="history-when">{reportTimestamp(change.createdAt)}</p>
      <p className="history-signals">{signals}</p>
      {change.findings.length > 0 ? (
        <ul className="report-findings">
          {importanceOrder(change.findings).map((finding) => (
            <FindingItem key={finding.id} finding={finding} />
          ))}
        </ul>
      ) : (
        change.title !== null && (
          <p className="intelligence-meta">
            {change.importance !== null && <ImportanceBadge importance={change.importance} />}
            {change.importance !== null ? ` · ${classification}` : classification}
          </p>
        )
      )}
      {change.evidenceAvailable ? (
        <button type="button" className="quiet-button no-print" onClick={() => onOpenChange(change.id)}>
          View evidence
        </button>
      ) : (
        <p className="report-retention">{RETENTION_LINE}</p>
      )}
    </li>
  );
}

function FindingRow({ finding, onOpenChange }: { finding: ReportIntelligence; onOpenChange: (id: string) => void }) {
  const texts = kindTexts(finding.deterministic);
  return (
    <li className="report-row">
      <p className="intelligence-meta">
        <ImportanceBadge importance={finding.importance} />
        {` · ${categoryLabel(finding.category)} · ${confidenceLabel(finding.confidence)} · ${reportTimestamp(finding.createdAt)} · ${texts.tag}`}
      </p>
      <h4>{finding.title}</h4>
      <p>{finding.summary}</p>
      <p>{`${texts.analysisLead}${finding.analysis}`}</p>
      <p className="history-companies">{companyNames(finding.companies)}</p>
      <p className="history-url">{finding.canonicalUrl}</p>
      <button type="button" className="quiet-button no-print" onClick={() => onOpenChange(finding.changeId)}>
        View evidence
      </button>
    </li>
  );
}

function CaptureRow({ capture, onEvidenceError }: { capture: ReportCapture; onEvidenceError: (message: string) => void }) {
  const saveScreenshot = () => {
    const { screenshot } = captureEvidence({ kind: "geographic", id: capture.id, country: capture.country }).files;
    downloadFile(screenshot.path, screenshot.filename).catch((error: unknown) =>
      onEvidenceError(failureMessage(error, EVIDENCE_DOWNLOAD_FAILED)),
    );
  };
  return (
    <li className="report-row">
      <p>{`${countryName(capture.country)} · ${capture.status}`}</p>
      <p className="history-url">{capture.url}</p>
      <p className="history-when">
        {`${capture.companyName ? `${capture.companyName} · ` : ""}${reportTimestamp(capture.capturedAt ?? capture.createdAt)}`}
      </p>
      {capture.observedCountry !== null && <p>{`Observed country: ${countryName(capture.observedCountry)}`}</p>}
      {capture.message ? <p>{capture.message}</p> : null}
      {capture.evidenceAvailable ? (
        <p className="report-retention">
          Evidence retained.{" "}
          <button type="button" className="quiet-button no-print" onClick={saveScreenshot}>
            Screenshot
          </button>
        </p>
      ) : (
        <p className="report-retention">{RETENTION_LINE}</p>
      )}
    </li>
  );
}
