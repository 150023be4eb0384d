export type ExportFormat = "csv" | "json";

export const EXPORT_FILES: readonly { label: string; format: ExportFormat; filename: string }[] = [
  { label: "Export CSV", format: "csv", filename: "quorvane-changes.csv" },
  { label: "Export JSON", format: "json", filename: "quorvane-changes.json" },
];

/** The export path of a change list; one page's history already carries a query. */
export function exportPath(path: string, format: ExportFormat): string {
  return `${path}${path.includes("?") ? "&" : "?"}format=${format}&limit=100`;
}
