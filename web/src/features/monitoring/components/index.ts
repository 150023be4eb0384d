// The monitored-page row pieces, shared by Monitored Pages and the company screen.
export { MonitorRow, MonitorColumns, MonitorDetail, type MonitorRowProps, type RowButton, type TimeText } from "./MonitorRow";
export { OverflowMenu, type MenuItem, type OverflowMenuProps } from "./OverflowMenu";
export { menuPosition } from "./menuPlacement";
export { LifecyclePrompt, type LifecyclePromptProps } from "./LifecyclePrompt";
export { CaptureHistoryPanel, type CaptureHistoryPanelProps } from "./CaptureHistoryPanel";
export { AttemptList, AttemptRow } from "./AttemptList";
export { Pager } from "../../../components/Pager";
export { ConfirmDialog } from "../../../components/ConfirmDialog";
export { FilterGroup } from "../../../components/FilterGroup";
export { SearchField } from "../../../components/SearchField";
export {
  monitorMenuItems,
  lifecycleTexts,
  isUrlAction,
  type LifecycleAction,
  type UrlAction,
  type MonitorMenuEntry,
  type MonitorMenuId,
} from "../model/lifecycle";
export {
  effectiveState,
  emptyListTexts,
  pageTitle,
  pageClassificationLabels,
  checkButtonLabel,
  monitoredPageStatus,
  monitoredPageNote,
  matchesSearch,
  countByState,
  type MonitorState,
  type StatusTone,
} from "../model/monitoredPages";
export { monitorLifecycle, monitorUrlChange, queueMonitoring } from "../api/monitoredPages";
export { queueSummarySchema, type MonitoredPage, type QueueSummary } from "../api/records";
export { durationLabel, regionName } from "../model/labels";
export { timeLabel } from "../../../lib/format";
