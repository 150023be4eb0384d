import { useEffect, useId, useState } from "react";
import { Pager } from "../../../components/Pager";
import { trackEvent } from "../../../lib/analytics";
import { failureMessage, isAbortError } from "../../../lib/api";
import { useOrganizationScope } from "../../../lib/organizationScope";
import { fetchAttempts, HISTORY_PAGE_SIZE } from "../api/history";
import type { AttemptPage } from "../api/records";
import { AttemptList } from "./AttemptList";

const TRIGGERS = [
  { value: "", label: "All triggers" },
  { value: "manual", label: "Manual" },
  { value: "scheduled", label: "Scheduled" },
];
const STATUSES = [
  { value: "", label: "All statuses" },
  { value: "processing", label: "Processing" },
  { value: "completed", label: "Completed" },
  { value: "failed", label: "Failed" },
  { value: "skipped", label: "Skipped" },
];

const known = (options: readonly { value: string }[], value: string) => (options.some((o) => o.value === value) ? value : "");

interface Filters {
  scope: string;
  trigger: string;
  status: string;
  offset: number;
}

export function MonitoringActivityScreen({ onOpenChange }: { onOpenChange?: (changeId: string) => void }) {
  const scope = useOrganizationScope();
  const [filters, setFilters] = useState<Filters>({ scope, trigger: "", status: "", offset: 0 });
  const [shown, setShown] = useState<{ scope: string; page: AttemptPage } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const triggerId = useId();
  const statusId = useId();

  // A new organisation starts over: no filters, the first page, nothing shown.
  if (filters.scope !== scope) setFilters({ scope, trigger: "", status: "", offset: 0 });
  const current = filters.scope === scope ? filters : { scope, trigger: "", status: "", offset: 0 };

  useEffect(() => {
    const controller = new AbortController();
    fetchAttempts({ trigger: current.trigger, status: current.status, limit: HISTORY_PAGE_SIZE, offset: current.offset }, controller.signal)
      .then((page) => {
        if (controller.signal.aborted) return;
        setShown({ scope, page });
        setError(null);
      })
      .catch((failure: unknown) => {
        if (controller.signal.aborted || isAbortError(failure)) return;
        setError(failureMessage(failure, "Monitoring history could not be loaded."));
      });
    return () => controller.abort();
  }, [scope, current.trigger, current.status, current.offset]);

  const page = shown && shown.scope === scope ? shown.page : null;

  useEffect(() => {
    if (page) trackEvent("monitoring_activity_viewed", { eventId: "monitoring_activity_viewed", action: "view_activity", outcome: "viewed" });
  }, [page]);

  const choose = (change: Partial<Filters>) => setFilters({ ...current, ...change, offset: 0 });

  return (
    <section className="monitoring-activity">
      <header className="page-head">
        <div>
          <h1>Monitoring Activity</h1>
          <p>
            Every monitoring execution for this organization. Scheduled checks are shared by subscribers of a page. Manual checks
            belong only to the organization that requested them.
          </p>
        </div>
      </header>
      <div className="activity-filters">
        <label htmlFor={triggerId}>Trigger</label>
        <select id={triggerId} value={known(TRIGGERS, current.trigger)} onChange={(e) => choose({ trigger: known(TRIGGERS, e.target.value) })}>
          {TRIGGERS.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        <label htmlFor={statusId}>Status</label>
        <select id={statusId} value={known(STATUSES, current.status)} onChange={(e) => choose({ status: known(STATUSES, e.target.value) })}>
          {STATUSES.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      </div>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
      {page === null && error === null && <p className="company-state">Loading monitoring activity…</p>}
      {page !== null && (
        <>
          <AttemptList attempts={page.attempts} onOpenChange={onOpenChange} />
          <Pager
            offset={page.offset}
            limit={page.limit}
            hasMore={page.hasMore}
            onOffset={(offset) => setFilters({ ...current, offset })}
          />
        </>
      )}
    </section>
  );
}
