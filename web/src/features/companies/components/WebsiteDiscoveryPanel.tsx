import { useCallback, useEffect, useId, useRef, useState } from "react";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { cacheKey, failureMessage, isAbortError } from "../../../lib/api";
import { CompanySessionCache } from "../api/sessionCache";
import { pageSizeListIds, readPageSize } from "../../changes";
import { FilterGroup } from "../../../components/FilterGroup";
import { SearchField } from "../../../components/SearchField";
import { useFocusKeptInRows } from "../../../components/useFocusKeptInRows";
import { countByState, emptyListTexts, matchesSearch, MonitorColumns, pageTitle, type MonitorState } from "../../monitoring";
import {
  BASELINE_FAILED,
  CHECK_FAILED,
  checkPage,
  DISCOVERY_LOAD_FAILED,
  DISCOVERY_RUN_FAILED,
  getDiscovery,
  isQueueSummary,
  monitorSelectedPages,
  queueBaseline,
  runDiscovery,
  SELECTION_FAILED,
} from "../api/websiteCalls";
import type { Discovery } from "../api/websites";
import { pageSlice, pageState, selectedAmong, splitPages, stateCountsText, toggleSelected } from "../model/discovery";
import { readExpanded, writeExpanded } from "../model/websiteSections";
import { DiscoveredPagesList } from "./DiscoveredPagesList";
import { DiscoveryMonitorRow } from "./DiscoveryMonitorRow";

type View = { status: "loading" } | { status: "ready"; discovery: Discovery | null } | { status: "error"; message: string };

export interface WebsiteDiscoveryPanelProps {
  companyId: string;
  host: string;
  companyName: string;
  canManage: boolean;
  archived: boolean;
  onOpenChange: (changeId: string) => void;
}

const CHECK_TEXTS = { queued: "Check queued.", skipped: "Page skipped: already queued, recently checked, or unavailable." };
const BASELINE_TEXTS = { queued: "Baseline queued.", skipped: "Page skipped: baseline exists, already queued, or recently requested." };

/**
 * One website of a company: its discovered pages, the monitored ones with their checks, and the
 * selection of more pages to monitor. The host keys it: another website is another panel.
 */
export function WebsiteDiscoveryPanel({ companyId, host, companyName, canManage, archived, onOpenChange }: WebsiteDiscoveryPanelProps) {
  const key = cacheKey(companyId, host);
  const listId = pageSizeListIds.discoveredPages(companyId, host);
  const [view, setView] = useState<View>(() =>
    CompanySessionCache.discoveryByWebsite.has(key) ? { status: "ready", discovery: CompanySessionCache.discoveryByWebsite.get(key) ?? null } : { status: "loading" },
  );
  const [selected, setSelected] = useState<string[]>([]);
  const [pageNumber, setPageNumber] = useState(1);
  const [discovering, setDiscovering] = useState(false);
  const [saving, setSaving] = useState(false);
  const [baselineUrl, setBaselineUrl] = useState<string | null>(null);
  const [checkUrl, setCheckUrl] = useState<string | null>(null);
  const [historyKey, setHistoryKey] = useState(0);
  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const rowsRef = useFocusKeptInRows<HTMLUListElement>(".monitor-item");
  const [reloads, setReloads] = useState(0);
  const [expanded, setExpanded] = useState(() => readExpanded(companyId, host));
  const [selectionOpen, setSelectionOpen] = useState(false);
  const [filter, setFilter] = useState<MonitorState>("active");
  const [search, setSearch] = useState("");
  const [pageSize, setPageSize] = useState(() => readPageSize(listId));
  // Aborted when the panel goes away: the reads after an action then change nothing.
  const lifetime = useRef<AbortController | null>(null);
  const panelId = useId();

  useEffect(() => {
    const controller = new AbortController();
    lifetime.current = controller;
    return () => controller.abort();
  }, []);

  const showDiscovery = useCallback(
    (discovery: Discovery | null) => {
      CompanySessionCache.discoveryByWebsite.set(key, discovery);
      setView({ status: "ready", discovery });
    },
    [key],
  );

  useEffect(() => {
    const controller = new AbortController();
    if (!CompanySessionCache.discoveryByWebsite.has(key)) {
      setView({ status: "loading" });
      setSelected([]);
      setError(null);
    }
    getDiscovery(companyId, host, controller.signal).then(
      (discovery) => {
        if (!controller.signal.aborted) showDiscovery(discovery);
      },
      (failure: unknown) => {
        if (controller.signal.aborted || isAbortError(failure)) return;
        const message = failureMessage(failure, DISCOVERY_LOAD_FAILED);
        if (CompanySessionCache.discoveryByWebsite.has(key)) setError(message);
        else setView({ status: "error", message });
      },
    );
    return () => controller.abort();
  }, [companyId, host, key, reloads, showDiscovery]);

  /**
   * Reads the discovery again after an action that succeeded. A failed read is reported as the
   * read's own failure: the action itself is done and is not reported as failed.
   */
  const reread = useCallback(async (): Promise<void> => {
    const signal = lifetime.current?.signal ?? null;
    try {
      const discovery = await getDiscovery(companyId, host, signal, true);
      if (!signal?.aborted) showDiscovery(discovery);
    } catch (failure) {
      if (signal?.aborted || isAbortError(failure)) return;
      setError(failureMessage(failure, DISCOVERY_LOAD_FAILED));
    }
  }, [companyId, host, showDiscovery]);

  const busy = discovering || saving || baselineUrl !== null || checkUrl !== null;
  const discovery = view.status === "ready" ? view.discovery : null;
  const { monitored, available } = splitPages(discovery);

  const discover = async () => {
    setError(null);
    setDiscovering(true);
    try {
      const found = await runDiscovery(companyId, host);
      showDiscovery(found);
      setSelected([]);
      setPageNumber(1);
    } catch (failure) {
      setError(failureMessage(failure, DISCOVERY_RUN_FAILED));
    } finally {
      setDiscovering(false);
    }
  };

  const monitorSelection = async () => {
    const urls = selectedAmong(selected, available);
    if (urls.length === 0) return;
    setSaving(true);
    setError(null);
    try {
      await monitorSelectedPages(companyId, host, urls);
    } catch (failure) {
      setError(failureMessage(failure, SELECTION_FAILED));
      setSaving(false);
      return;
    }
    setSelected([]);
    await reread();
    setSaving(false);
  };

  const requestCheck = async (url: string) => {
    setCheckUrl(url);
    setError(null);
    try {
      const answer = await checkPage(companyId, host, url);
      if (isQueueSummary(answer)) setStatus(answer.queued !== 0 ? CHECK_TEXTS.queued : CHECK_TEXTS.skipped);
    } catch (failure) {
      setError(failureMessage(failure, CHECK_FAILED));
      setCheckUrl(null);
      return;
    }
    await reread();
    setHistoryKey((n) => n + 1);
    setCheckUrl(null);
  };

  const requestBaseline = async (url: string) => {
    setBaselineUrl(url);
    setError(null);
    try {
      const answer = await queueBaseline(companyId, host, url);
      if (isQueueSummary(answer)) setStatus(answer.queued !== 0 ? BASELINE_TEXTS.queued : BASELINE_TEXTS.skipped);
    } catch (failure) {
      setError(failureMessage(failure, BASELINE_FAILED));
      setBaselineUrl(null);
      return;
    }
    await reread();
    setBaselineUrl(null);
  };

  const toggleExpanded = () => {
    setExpanded((current) => {
      writeExpanded(companyId, host, !current);
      return !current;
    });
  };

  const counts = countByState(monitored);
  const rows = monitored.filter(
    (page) => pageState(page) === filter && matchesSearch(search, [page.url, pageTitle(page.url, page.classification), companyName]),
  );
  let emptyLine: string | null = null;
  if (rows.length === 0) {
    if (monitored.length === 0) emptyLine = "No pages are monitored yet.";
    else if (counts[filter] === 0) emptyLine = emptyListTexts[filter];
    else emptyLine = "No pages match this search.";
  }

  let countText: string | null = null;
  if (view.status === "ready") countText = monitored.length > 0 ? stateCountsText(monitored) : "0 monitored";

  return (
    <div className="website-discovery">
      <div className="website-summary">
        <button type="button" className="website-toggle" aria-expanded={expanded} aria-controls={panelId} onClick={toggleExpanded}>
          <span className="website-chevron" aria-hidden="true">
            {expanded ? "▾" : "▸"}
          </span>
          <strong>{host}</strong>
          {countText !== null && <span className="website-count">{countText}</span>}
        </button>
        <button type="button" className="quiet-button" disabled={busy} onClick={() => void discover()}>
          {discovering ? "Discovering…" : "Discover Pages"}
        </button>
      </div>
      {expanded && (
        <div className="website-panel" id={panelId}>
          {view.status === "loading" && <LoadingState text="Loading discovered pages…" />}
          {view.status === "error" && <ErrorState message={view.message} onRetry={() => setReloads((n) => n + 1)} />}
          {view.status === "ready" && (
            <>
              {monitored.length > 0 && (
                <div className="monitor-toolbar">
                  <SearchField label="Search pages" value={search} onChange={setSearch} />
                  <FilterGroup<MonitorState>
                    label="Monitored pages"
                    value={filter}
                    onChange={setFilter}
                    options={[
                      { value: "active", label: `Active ${counts.active}` },
                      { value: "paused", label: `Paused ${counts.paused}` },
                      { value: "archived", label: `Archived ${counts.archived}` },
                    ]}
                  />
                </div>
              )}
              {emptyLine !== null && <p className="company-state">{emptyLine}</p>}
              {rows.length > 0 && (
                <div className="monitor-table">
                  <MonitorColumns />
                  <ul className="monitored-pages monitor-list" ref={rowsRef}>
                    {rows.map((page) => (
                      <li key={page.url} className="monitor-item">
                        <DiscoveryMonitorRow
                          page={page}
                          companyName={companyName}
                          busy={busy}
                          baselineUrl={baselineUrl}
                          checkUrl={checkUrl}
                          companyId={companyId}
                          host={host}
                          historyKey={historyKey}
                          canManage={canManage}
                          archived={archived}
                          onOpenChange={onOpenChange}
                          onReread={reread}
                          onError={setError}
                          onBaseline={(url) => void requestBaseline(url)}
                          onCheck={(url) => void requestCheck(url)}
                        />
                      </li>
                    ))}
                  </ul>
                </div>
              )}
              <button type="button" className="quiet-button" onClick={() => setSelectionOpen((open) => !open)}>
                {selectionOpen ? "Hide page selection" : "Add monitored pages"}
              </button>
              {selectionOpen &&
                (available.length === 0 ? (
                  <p className="company-state">No additional pages to monitor.</p>
                ) : (
                  <DiscoveredPagesList
                    pages={available}
                    selected={selected}
                    pageNumber={pageNumber}
                    pageSize={pageSize}
                    listId={listId}
                    busy={busy}
                    saving={saving}
                    onSelectAll={() => setSelected(available.map((page) => page.url))}
                    onDeselectAll={() => setSelected([])}
                    onToggle={(url) => setSelected((current) => toggleSelected(current, url))}
                    onPage={setPageNumber}
                    onPageSize={(size) => {
                      setPageSize(size);
                      setPageNumber((current) => pageSlice(available, current, size).current);
                    }}
                    onMonitor={() => void monitorSelection()}
                  />
                ))}
            </>
          )}
          {status !== null && (
            <p className="company-state" role="status">
              {status} <a href="/pages">View monitoring progress</a>
            </p>
          )}
          {error !== null && (
            <p className="company-error" role="alert">
              {error}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
