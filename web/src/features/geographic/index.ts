export { GeographicCapturePanel, type GeographicMonitor } from "./components/GeographicCapturePanel";
export {
  loadGeographicCapture,
  queueGeographicCapture,
  removeGeographicSchedule,
  saveGeographicSchedule,
  geographicCaptureStateSchema,
  type GeographicCaptureJob,
  type GeographicCaptureState,
  type GeographicSchedule,
} from "./api/geographic";
export { GEOGRAPHIC_INTERVALS, intervalLabel } from "./model/schedules";
