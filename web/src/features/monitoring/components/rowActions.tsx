import type { ReactNode } from "react";
import { useBroughtIntoView } from "../../../components/bringIntoView";
import type { MenuItem } from "../../../components/OverflowMenu";
import { GeographicCapturePanel, type GeographicMonitor } from "../../geographic";
import { monitorLifecycle, monitorUrlChange } from "../api/monitoredPages";
import { isUrlAction, type LifecycleAction, type MonitorMenuEntry } from "../model/lifecycle";
import { LifecyclePrompt } from "./LifecyclePrompt";
import { MonitorDetail } from "./MonitorRow";

// The actions of a monitored-page row, the same on Monitored Pages and in a website panel; each
// screen decides what opening a panel or a prompt closes.

export type RowPanel = "history" | "geographic";

export interface RowMenuHandlers {
  togglePanel: (panel: RowPanel) => void;
  openPrompt: (action: LifecycleAction) => void;
}

/** The row menu: the panel items open or close their panel; the lifecycle items open their prompt and wait while `saving`. */
export function rowMenu(entries: readonly MonitorMenuEntry[], saving: boolean, handlers: RowMenuHandlers): MenuItem[] {
  return entries.map((entry) => {
    const id = entry.id;
    if (id === "history" || id === "geographic") return { ...entry, run: () => handlers.togglePanel(id) };
    return { ...entry, disabled: entry.disabled || saving, run: () => handlers.openPrompt(id) };
  });
}

/** Runs a confirmed lifecycle action; the two URL actions send the replacement URL. */
export function applyLifecycle(companyId: string, monitorId: string, action: LifecycleAction, url = ""): Promise<void> {
  return isUrlAction(action) ? monitorUrlChange(companyId, monitorId, action, url) : monitorLifecycle(companyId, monitorId, action);
}

export interface RowPrompt {
  action: LifecycleAction;
  /** A new key is a fresh prompt with an empty field. */
  key: string | number;
  /** The choice that opened it, when the row can be drawn again while the prompt is open. */
  opening?: object;
  saving: boolean;
  onConfirm: (url?: string) => void;
  onCancel: () => void;
}

export interface RowDetailProps {
  prompt: RowPrompt | null;
  /** The open history panel, or nothing. */
  history: ReactNode;
  geographic: { monitor: GeographicMonitor; onClose: () => void } | null;
  /** The choice that opened the panel, when the row can be drawn again while the panel is open. */
  panelOpening?: object;
}

/** A panel under a row, brought into view when the person opens it. */
function RowPanelBox({ opening, children }: { opening?: object; children: ReactNode }) {
  const ref = useBroughtIntoView<HTMLDivElement>(opening);
  return (
    <div ref={ref} className="monitor-panel">
      {children}
    </div>
  );
}

/** What a row holds under it while it has a prompt or an open panel: the prompt, the history, the geographic panel. */
export function RowDetail({ prompt, history, geographic, panelOpening }: RowDetailProps) {
  if (prompt === null && !history && geographic === null) return null;
  return (
    <MonitorDetail>
      {prompt !== null && (
        <LifecyclePrompt
          key={prompt.key}
          action={prompt.action}
          saving={prompt.saving}
          opening={prompt.opening}
          onConfirm={prompt.onConfirm}
          onCancel={prompt.onCancel}
        />
      )}
      {history && <RowPanelBox opening={panelOpening}>{history}</RowPanelBox>}
      {geographic !== null && (
        <RowPanelBox opening={panelOpening}>
          <button type="button" className="quiet-button" onClick={geographic.onClose}>
            Close Geographic Capture
          </button>
          <GeographicCapturePanel monitor={geographic.monitor} />
        </RowPanelBox>
      )}
    </MonitorDetail>
  );
}
