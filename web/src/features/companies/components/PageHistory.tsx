import { useEffect, useState } from "react";
import { cacheKey, failureMessage, isAbortError } from "../../../lib/api";
import { CompanySessionCache } from "../api/sessionCache";
import { formatDateTime } from "../../../lib/format";
import { CHANGES_FAILED, ChangeExports, changeExportPaths, changeFacetLabels, fetchPageChanges, type ChangeSummary } from "../../changes";

export const PAGE_HISTORY_LIMIT = 5;

export interface PageHistoryProps {
  companyId: string;
  host: string;
  pageUrl: string;
  reloadKey: number;
  onOpenChange: (changeId: string) => void;
}

/** The last few retained changes of one page. */
export function PageHistory({ companyId, host, pageUrl, reloadKey, onOpenChange }: PageHistoryProps) {
  const key = cacheKey(companyId, host, pageUrl, PAGE_HISTORY_LIMIT);
  const [held, setHeld] = useState<{ key: string; changes: ChangeSummary[] | null; error: string | null }>(() => ({
    key,
    changes: CompanySessionCache.pageChangesByPage.get(key) ?? null,
    error: null,
  }));
  // Another page shows its own cached changes at once, never the previous page's.
  const shown = held.key === key ? held : { key, changes: CompanySessionCache.pageChangesByPage.get(key) ?? null, error: null };

  useEffect(() => {
    const controller = new AbortController();
    if (!CompanySessionCache.pageChangesByPage.has(key)) setHeld({ key, changes: null, error: null });
    fetchPageChanges(companyId, host, pageUrl, PAGE_HISTORY_LIMIT, controller.signal).then(
      (answer) => {
        if (controller.signal.aborted) return;
        CompanySessionCache.pageChangesByPage.set(key, answer.changes);
        setHeld({ key, changes: answer.changes, error: null });
      },
      (failure: unknown) => {
        if (controller.signal.aborted || isAbortError(failure)) return;
        // Changes already on display stay there quietly when their refresh fails.
        if (!CompanySessionCache.pageChangesByPage.has(key)) {
          setHeld({ key, changes: null, error: failureMessage(failure, CHANGES_FAILED) });
        }
      },
    );
    return () => controller.abort();
  }, [companyId, host, pageUrl, key, reloadKey]);

  if (shown.error !== null) {
    return (
      <p className="company-error" role="alert">
        {shown.error}
      </p>
    );
  }
  if (shown.changes === null) return null;
  return (
    <div className="page-history-block">
      {shown.changes.length === 0 ? (
        <p className="page-history-empty">No retained changes yet.</p>
      ) : (
        <ol className="page-history">
          {shown.changes.map((change) => (
            <li key={change.id}>
              <button type="button" className="quiet-button" onClick={() => onOpenChange(change.id)}>
                {`${changeFacetLabels(change).join(" · ")} · ${formatDateTime(change.createdAt)}`}
              </button>
            </li>
          ))}
        </ol>
      )}
      <ChangeExports path={changeExportPaths.page(companyId, host, pageUrl)} />
    </div>
  );
}
