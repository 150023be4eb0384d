// What other screens use of monitoring: the monitored-page row with its actions, and the rules behind it.
export { MonitorColumns, MonitorRow, type MonitorRowProps, type RowButton } from "./components/MonitorRow";
export { applyLifecycle, RowDetail, rowMenu, type RowPanel } from "./components/rowActions";
export { monitorMenuItems, type LifecycleAction } from "./model/lifecycle";
export {
  checkButtonLabel,
  countByState,
  effectiveState,
  emptyListTexts,
  matchesSearch,
  pageClassificationLabels,
  pageTitle,
  type MonitorState,
  type StatusTone,
} from "./model/monitoredPages";
export { queueSummarySchema, type QueueSummary } from "./api/records";
