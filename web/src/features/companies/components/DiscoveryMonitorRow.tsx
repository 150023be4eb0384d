import { useState } from "react";
import { failureMessage } from "../../../lib/api";
import { timeLabel } from "../../../lib/format";
import {
  applyLifecycle,
  checkButtonLabel,
  monitorMenuItems,
  MonitorRow,
  pageTitle,
  RowDetail,
  rowMenu,
  type LifecycleAction,
  type RowPanel,
} from "../../monitoring";
import type { DiscoveredPage } from "../api/websites";
import { discoveredPageLastChange, discoveredPageStatus, pageState } from "../model/discovery";
import { PageHistory } from "./PageHistory";

const UPDATE_FAILED = "The monitored page could not be updated.";

export interface DiscoveryMonitorRowProps {
  page: DiscoveredPage;
  companyName: string;
  /** The panel runs a discovery, a selection, a baseline or a check. */
  busy: boolean;
  baselineUrl: string | null;
  checkUrl: string | null;
  companyId: string;
  host: string;
  historyKey: number;
  canManage: boolean;
  archived: boolean;
  onOpenChange: (changeId: string) => void;
  /** Reads the discovery again; reports its own failure. */
  onReread: () => Promise<void>;
  onError: (message: string | null) => void;
  onBaseline: (url: string) => void;
  onCheck: (url: string) => void;
}

/** One monitored page of a website, with its checks, its menu and what the menu opens under it. */
export function DiscoveryMonitorRow(props: DiscoveryMonitorRowProps) {
  const { page, companyId } = props;
  const [panel, setPanel] = useState<RowPanel | null>(null);
  const [prompt, setPrompt] = useState<LifecycleAction | null>(null);
  const [saving, setSaving] = useState(false);

  const state = pageState(page);
  const monitorId = page.monitorId ?? null;
  const hasBaseline = Boolean(page.baseline);
  const checking = page.url === props.baselineUrl || page.url === props.checkUrl;
  const monitoring = state === "active" && !props.archived;
  const status = discoveredPageStatus(page, checking);
  const title = pageTitle(page.url, page.classification);
  const blocked = props.busy || saving;

  const togglePanel = (which: RowPanel) => {
    setPrompt(null);
    setPanel((current) => (current === which ? null : which));
  };

  const menuItems = rowMenu(
    monitorMenuItems(props.canManage && monitorId !== null, state, hasBaseline, props.archived, monitorId !== null, monitoring, "Check History"),
    blocked,
    {
      togglePanel,
      openPrompt: (action) => {
        setPanel(null);
        setPrompt(action);
      },
    },
  );

  const confirm = async (action: LifecycleAction, url?: string) => {
    if (monitorId === null) return;
    setSaving(true);
    props.onError(null);
    try {
      await applyLifecycle(companyId, monitorId, action, url);
    } catch (failure) {
      props.onError(failureMessage(failure, UPDATE_FAILED));
      setSaving(false);
      return;
    }
    setPrompt(null);
    await props.onReread();
    setSaving(false);
  };

  return (
    <>
      <MonitorRow
        title={title}
        url={page.url}
        company={props.companyName}
        status={status.label}
        tone={status.tone}
        note={props.archived ? "Company archived" : null}
        checked={timeLabel(page.lastCheckedAt, "Not yet")}
        change={timeLabel(discoveredPageLastChange(page), "None yet")}
        historyOpen={panel === "history"}
        onOpenHistory={() => togglePanel("history")}
        primary={
          state === "active"
            ? {
                label: checkButtonLabel(checking, page.lastResult === "error"),
                disabled: blocked,
                onPress: () => (hasBaseline ? props.onCheck(page.url) : props.onBaseline(page.url)),
              }
            : null
        }
        menuItems={menuItems}
      />
      <RowDetail
        prompt={
          prompt !== null
            ? {
                action: prompt,
                key: prompt,
                saving,
                onConfirm: (url) => void confirm(prompt, url),
                onCancel: () => setPrompt(null),
              }
            : null
        }
        history={
          prompt === null &&
          panel === "history" && (
            <PageHistory
              companyId={companyId}
              host={props.host}
              pageUrl={page.url}
              reloadKey={props.historyKey}
              onOpenChange={props.onOpenChange}
            />
          )
        }
        geographic={
          prompt === null && panel === "geographic" && monitorId !== null
            ? { monitor: { id: monitorId, url: page.url, active: monitoring }, onClose: () => setPanel(null) }
            : null
        }
      />
    </>
  );
}
