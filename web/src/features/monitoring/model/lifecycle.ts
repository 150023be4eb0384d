import type { MonitorState } from "./monitoredPages";

export type LifecycleAction = "pause" | "resume" | "archive" | "restore" | "correct-url" | "replace";
export type UrlAction = Extract<LifecycleAction, "correct-url" | "replace">;

export const isUrlAction = (action: LifecycleAction): action is UrlAction => action === "correct-url" || action === "replace";

export interface LifecycleText {
  menuLabel: string;
  title: string;
  confirmLabel: string;
  message: string;
  notice: string;
}

export const lifecycleTexts: Readonly<Record<LifecycleAction, LifecycleText>> = {
  pause: {
    menuLabel: "Pause",
    title: "Pause monitoring",
    confirmLabel: "Pause",
    message: "Monitoring stops. The page's history remains available.",
    notice: "Monitoring paused. History remains available.",
  },
  resume: {
    menuLabel: "Resume",
    title: "Resume monitoring",
    confirmLabel: "Resume",
    message: "Monitoring starts again with the next scheduled check. Earlier history stays in place.",
    notice: "Monitoring resumed.",
  },
  archive: {
    menuLabel: "Archive",
    title: "Archive page",
    confirmLabel: "Archive",
    message: "This page will leave your active list. Monitoring stops, but its history remains under Archived.",
    notice: "Page archived. History remains under Archived.",
  },
  restore: {
    menuLabel: "Restore",
    title: "Restore page",
    confirmLabel: "Restore",
    message: "Restoring this page does not restart monitoring.",
    notice: "Page restored. Monitoring stays off.",
  },
  "correct-url": {
    menuLabel: "Correct URL",
    title: "Correct URL",
    confirmLabel: "Correct URL",
    message:
      "This replaces the monitoring target for this workspace. It is available only when the page has no retained observations.",
    notice: "The page URL was updated.",
  },
  replace: {
    menuLabel: "Replace Page",
    title: "Replace page",
    confirmLabel: "Replace Page",
    message: "The current page is archived with its history. A new monitored page is created for the replacement URL.",
    notice: "The page URL was updated.",
  },
};

export type MonitorMenuId = "history" | "geographic" | LifecycleAction;

export interface MonitorMenuEntry {
  id: MonitorMenuId;
  label: string;
  disabled?: boolean;
  hint?: string;
}

/** The row menu of a monitored page: history, geographic capture, then what the user may change. */
export function monitorMenuItems(
  canManage: boolean,
  state: MonitorState,
  hasBaseline: boolean,
  companyArchived: boolean,
  geographic: boolean,
  monitoring: boolean,
  historyLabel = "Capture History",
): MonitorMenuEntry[] {
  const items: MonitorMenuEntry[] = [{ id: "history", label: historyLabel }];
  if (geographic) items.push({ id: "geographic", label: monitoring ? "Geographic Capture" : "Geographic evidence" });
  if (!canManage) return items;
  const lifecycle = (id: LifecycleAction, extra: Partial<MonitorMenuEntry> = {}) =>
    items.push({ id, label: lifecycleTexts[id].menuLabel, ...extra });
  if (state === "active") lifecycle("pause");
  if (state === "paused") {
    lifecycle("resume", companyArchived ? { disabled: true, hint: "Company is archived" } : {});
  }
  if (state !== "archived") lifecycle("archive");
  if (state === "archived") lifecycle("restore");
  if (!hasBaseline && state !== "archived") lifecycle("correct-url");
  if (hasBaseline) lifecycle("replace");
  return items;
}
