export * from "./api/records";
export {
  CHANGE_FAILED,
  CHANGES_FAILED,
  changeExportPaths,
  fetchChange,
  fetchChanges,
  fetchCompanyChanges,
  fetchPageChanges,
} from "./api/changes";
export { ChangeExports } from "./components/ChangeExports";
export { ChangeList, type ChangeListProps } from "./components/ChangeList";
export { PageSizeSelect, type PageSizeSelectProps } from "./components/PageSizeSelect";
export { changeFacetLabels, changeSignals, type FacetSource } from "./facets";
export { diffLineKind, diffLines, type DiffLine, type DiffLineKind } from "./diff";
export { EXPORT_FILES, exportPath, type ExportFormat } from "./exports";
export { changeRoute, companyRoute, goTo } from "./navigation";
export {
  DEFAULT_PAGE_SIZE,
  normalizePageSize,
  PAGE_SIZES,
  pageSizeListIds,
  readPageSize,
  writePageSize,
} from "./pageSize";
export { structuredFactText } from "./structuredFacts";
