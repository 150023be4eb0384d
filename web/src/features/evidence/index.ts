export { DownloadButton, type DownloadButtonProps } from "./components/DownloadButton";
export { EvidenceDownloads, type EvidenceDownloadsProps } from "./components/EvidenceDownloads";
export {
  ScreenshotViewer,
  SCREENSHOT_DOWNLOAD_FAILED,
  SCREENSHOT_LOAD_FAILED,
  type ScreenshotViewerProps,
} from "./components/ScreenshotViewer";
export { DOWNLOAD_FAILED, downloadFile } from "./downloadFile";
export {
  captureEvidence,
  evidenceIdOf,
  evidenceKind,
  observationEvidenceFiles,
  SCREENSHOT_FILENAME,
  screenshotDownloadPath,
  screenshotPath,
  viewedObservationId,
  type CaptureEvidence,
  type CaptureFileKind,
  type CaptureRef,
  type EvidenceFile,
  type EvidenceKind,
} from "./evidenceFiles";
export { useObjectUrl, type Picture } from "./components/useObjectUrl";
