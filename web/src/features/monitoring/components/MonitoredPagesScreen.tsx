import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { FilterGroup } from "../../../components/FilterGroup";
import { HelpLink } from "../../../components/HelpLink";
import { SearchField } from "../../../components/SearchField";
import { useFocusKeptInRows } from "../../../components/useFocusKeptInRows";
import { failureMessage } from "../../../lib/api";
import { timeLabel } from "../../../lib/format";
import { useOrganizationScope } from "../../../lib/organizationScope";
import { queueMonitoring } from "../api/monitoredPages";
import type { MonitoredPage } from "../api/records";
import { lifecycleTexts, monitorMenuItems, type LifecycleAction } from "../model/lifecycle";
import {
  bulkButtonRules,
  countByState,
  effectiveState,
  emptyListTexts,
  monitoredPageNote,
  monitoredPageStatus,
  pageMatches,
  rowCheckButton,
  searchNeedle,
  titleOf,
  type MonitorState,
} from "../model/monitoredPages";
import { CaptureHistoryPanel } from "./CaptureHistoryPanel";
import { MonitorColumns, MonitorRow } from "./MonitorRow";
import { applyLifecycle, RowDetail, rowMenu, type RowPanel } from "./rowActions";
import { canGrowRows, RowSentinel } from "./RowSentinel";
import { useMonitoredPages } from "./useMonitoredPages";

// Rows rendered at first and added per step while scrolling: thousands of pages stay quick.
export const ROW_STEP = 50;

type OpenPanel = { kind: RowPanel; pageId: string } | null;
interface Prompt {
  action: LifecycleAction;
  token: number;
}

interface RowHandlers {
  togglePanel: (kind: RowPanel, pageId: string) => void;
  choosePrompt: (pageId: string, action: LifecycleAction) => void;
  cancelPrompt: (pageId: string) => void;
  confirmPrompt: (page: MonitoredPage, prompt: Prompt, url?: string) => void;
  check: (page: MonitoredPage) => void;
  checkNew: () => void;
  checkAll: () => void;
  closePanel: () => void;
  onOpenChange?: (changeId: string) => void;
}

export function MonitoredPagesScreen({ onOpenChange }: { onOpenChange?: (changeId: string) => void }) {
  const scope = useOrganizationScope();
  const { answer, error, setError, reload } = useMonitoredPages(scope);
  const [notice, setNotice] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [chosen, setChosen] = useState<MonitorState>("active");
  const [search, setSearch] = useState("");
  const [panel, setPanel] = useState<OpenPanel>(null);
  const [prompts, setPrompts] = useState<Record<string, Prompt>>({});
  const rowsRef = useFocusKeptInRows<HTMLDivElement>(".monitor-row");
  const [panelScope, setPanelScope] = useState(scope);
  const [rowLimit, setRowLimit] = useState(ROW_STEP);
  const nextToken = useRef(0);

  // Another organisation: its list loads from scratch, with no panel or prompt left open.
  if (panelScope !== scope) {
    setPanelScope(scope);
    setPanel(null);
    setPrompts({});
  }

  // A page added, removed or moved by a reload or a poll empties the search.
  const idSequence = useRef<string | null>(null);
  useEffect(() => {
    if (!answer) return;
    const ids = answer.pages.map((page) => page.id).join("\n");
    if (idSequence.current !== null && idSequence.current !== ids) setSearch("");
    idSequence.current = ids;
  }, [answer]);

  const runChange = useCallback(
    async (change: () => Promise<string | null>, fallback: string) => {
      setSaving(true);
      setError(null);
      setNotice(null);
      try {
        let done: string | null;
        try {
          done = await change();
        } catch (failure) {
          setError(failureMessage(failure, fallback));
          return;
        }
        setNotice(done);
        await reload();
      } finally {
        setSaving(false);
      }
    },
    [reload, setError],
  );

  const handlers = useMemo<RowHandlers>(() => {
    const queue = (action: "baseline" | "check", monitorId?: string) =>
      runChange(async () => {
        const summary = await queueMonitoring(action, monitorId);
        return summary ? `${summary.queued} queued, ${summary.skipped} skipped.` : null;
      }, "Monitoring could not be queued.");
    return {
      togglePanel: (kind, pageId) =>
        setPanel((open) => (open && open.kind === kind && open.pageId === pageId ? null : { kind, pageId })),
      closePanel: () => setPanel(null),
      choosePrompt: (pageId, action) => {
        nextToken.current += 1;
        const token = nextToken.current;
        setPrompts((all) => ({ ...all, [pageId]: { action, token } }));
      },
      cancelPrompt: (pageId) =>
        setPrompts((all) => {
          const { [pageId]: _, ...rest } = all;
          return rest;
        }),
      confirmPrompt: (page, prompt, url) => {
        const action = prompt.action;
        void runChange(async () => {
          await applyLifecycle(page.companyId, page.id, action, url);
          return lifecycleTexts[action].notice;
        }, "The monitored page could not be updated.").finally(() =>
          setPrompts((all) => {
            if (all[page.id]?.token !== prompt.token) return all;
            const { [page.id]: _, ...rest } = all;
            return rest;
          }),
        );
      },
      check: (page) => void queue(page.hasBaseline ? "check" : "baseline", page.id),
      checkNew: () => void queue("baseline"),
      checkAll: () => void queue("check"),
      onOpenChange,
    };
  }, [runChange, onOpenChange]);

  const pages = answer?.pages ?? null;
  const counts = useMemo(() => (pages ? countByState(pages) : null), [pages]);
  // The field shows every keystroke at once; filtering thousands of pages follows as soon as the
  // page is free, and a keystroke that comes first replaces that work instead of waiting for it.
  const needle = searchNeedle(useDeferredValue(search));
  const listed = useMemo(() => {
    if (!pages) return [];
    return pages.filter((page) => effectiveState(page) === chosen && pageMatches(needle, page));
  }, [pages, chosen, needle]);
  const shown = canGrowRows() ? listed.slice(0, rowLimit) : listed;
  const chooseList = useCallback((state: MonitorState) => {
    setChosen(state);
    setRowLimit(ROW_STEP);
  }, []);
  const rules = useMemo(() => (pages && answer ? bulkButtonRules(pages, answer.canManage, saving) : null), [pages, answer, saving]);

  return (
    <section className="monitored-pages">
      <header className="page-head">
        <div>
          <h1>Monitored Pages</h1>
          <p>
            Pages this workspace is watching. Each check uses one capture, then waits five minutes.{" "}
            <HelpLink articleId="pausing-and-archiving">Pausing and archiving</HelpLink>
          </p>
        </div>
      </header>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
      {notice !== null && (
        <p className="monitor-notice" role="status">
          {notice}
        </p>
      )}
      {counts && (
        <p className="monitor-summary" aria-live="polite">
          <strong>{counts.active}</strong> active · <strong>{counts.paused}</strong> paused · <strong>{counts.archived}</strong> archived
        </p>
      )}
      {answer && counts && rules && answer.pages.length > 0 && (
        <div className="monitor-toolbar">
          <div className="monitor-search">
            <SearchField label="Search pages or companies" value={search} onChange={setSearch} />
          </div>
          <FilterGroup<MonitorState>
            label="Monitored pages"
            value={chosen}
            onChange={chooseList}
            options={[
              { value: "active", label: `Active ${counts.active}` },
              { value: "paused", label: `Paused ${counts.paused}` },
              { value: "archived", label: `Archived ${counts.archived}` },
            ]}
          />
          <div className="monitor-bulk">
            <button
              type="button"
              className="quiet-button"
              title="Capture the first check for pages that do not have one yet."
              disabled={rules.checkNewDisabled}
              onClick={handlers.checkNew}
            >
              Check new pages ({rules.newPages})
            </button>
            <button type="button" className="quiet-button" disabled={rules.checkAllDisabled} onClick={handlers.checkAll}>
              Check all now
            </button>
          </div>
        </div>
      )}
      {!answer && error === null && <p className="company-state">Loading monitored pages…</p>}
      {answer && answer.pages.length === 0 && (
        <p className="company-state">Add monitored pages from a company’s website to start capturing evidence.</p>
      )}
      {answer && counts && answer.pages.length > 0 && listed.length === 0 && (
        <p className="company-state">{counts[chosen] === 0 ? emptyListTexts[chosen] : "No pages match this search."}</p>
      )}
      {answer && listed.length > 0 && (
        <div className="monitor-table" ref={rowsRef}>
          <MonitorColumns />
          {shown.map((page) => (
            <MonitoredPageRow
              key={page.id}
              page={page}
              canManage={answer.canManage}
              saving={saving}
              panel={panel && panel.pageId === page.id ? panel : null}
              prompt={prompts[page.id]}
              handlers={handlers}
            />
          ))}
          {shown.length < listed.length && <RowSentinel key={shown.length} onNear={() => setRowLimit((n) => n + ROW_STEP)} />}
        </div>
      )}
    </section>
  );
}

interface RowProps {
  page: MonitoredPage;
  canManage: boolean;
  saving: boolean;
  /** This row's open panel; a new one for each opening. */
  panel: OpenPanel;
  prompt: Prompt | undefined;
  handlers: RowHandlers;
}

const MonitoredPageRow = memo(function MonitoredPageRow({ page, canManage, saving, panel, prompt, handlers }: RowProps) {
  const open = panel?.kind ?? null;
  const title = titleOf(page);
  const status = monitoredPageStatus(page);
  const check = rowCheckButton(page, canManage, saving);
  const menuItems = useMemo(
    () =>
      rowMenu(
        monitorMenuItems(canManage, effectiveState(page), page.hasBaseline, page.companyArchived ?? false, true, page.active),
        saving,
        {
          togglePanel: (panel) => handlers.togglePanel(panel, page.id),
          openPrompt: (action) => handlers.choosePrompt(page.id, action),
        },
      ),
    [page, canManage, saving, handlers],
  );
  return (
    <>
      <MonitorRow
        title={title}
        url={page.url}
        company={page.companyName}
        status={status.label}
        tone={status.tone}
        note={monitoredPageNote(page)}
        checked={timeLabel(page.lastCheckedAt, "Not yet")}
        change={timeLabel(page.lastChangeAt, "None yet")}
        historyOpen={open === "history"}
        onOpenHistory={() => handlers.togglePanel("history", page.id)}
        primary={check && { label: check.label, disabled: check.disabled, onPress: () => handlers.check(page) }}
        menuItems={menuItems}
      />
      <RowDetail
        prompt={
          prompt
            ? {
                action: prompt.action,
                key: prompt.token,
                // A row listed again after a search or a change of list shows its prompt without taking the focus.
                opening: prompt,
                saving,
                onConfirm: (url) => handlers.confirmPrompt(page, prompt, url),
                onCancel: () => handlers.cancelPrompt(page.id),
              }
            : null
        }
        history={
          open === "history" && (
            <CaptureHistoryPanel
              subscriptionId={page.id}
              url={page.url}
              onClose={handlers.closePanel}
              onOpenChange={handlers.onOpenChange}
            />
          )
        }
        geographic={
          open === "geographic" ? { monitor: { id: page.id, url: page.url, active: page.active }, onClose: handlers.closePanel } : null
        }
        // A row listed again after a search or a change of list shows its panel where the page has it.
        panelOpening={panel ?? undefined}
      />
    </>
  );
});
