import { formatDateTime } from "../../../lib/format";
import type { ChangeSummary } from "../api/records";
import { changeSignals } from "../facets";

export interface ChangeListProps {
  changes: readonly ChangeSummary[];
  limit: number;
  onOpenChange: (changeId: string) => void;
}

/** The rows of a change list in the service's order; each row opens its change. */
export function ChangeList({ changes, limit, onOpenChange }: ChangeListProps) {
  if (changes.length === 0) return <p className="company-state">No retained changes yet.</p>;
  return (
    <>
      <ol className="change-list">
        {changes.map((change) => (
          <li key={change.id}>
            <button type="button" className="change-row" onClick={() => onOpenChange(change.id)}>
              <span className="change-companies">{change.companies.map((company) => company.name).join(", ")}</span>
              <span className="change-url">{change.canonicalUrl}</span>
              <span className="change-time">{formatDateTime(change.createdAt)}</span>
              <span className="change-signals">{changeSignals(change)}</span>
            </button>
          </li>
        ))}
      </ol>
      {changes.length === limit ? <p className="list-limit">Showing the {limit} most recent changes.</p> : null}
    </>
  );
}
