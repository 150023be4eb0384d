export type DiffLineKind = "meta" | "add" | "remove" | "context";

export interface DiffLine {
  text: string;
  kind: DiffLineKind;
}

export function diffLineKind(line: string): DiffLineKind {
  if (line.startsWith("--- ") || line.startsWith("+++ ") || line.startsWith("@@")) return "meta";
  if (line.startsWith("+")) return "add";
  if (line.startsWith("-")) return "remove";
  return "context";
}

/** The lines of a unified diff as shown, prefixes kept; a closing line feed adds no empty line. */
export function diffLines(unifiedDiff: string): DiffLine[] {
  const pieces = unifiedDiff.split("\n");
  if (pieces.length > 0 && pieces[pieces.length - 1] === "") pieces.pop();
  return pieces.map((text) => ({ text, kind: diffLineKind(text) }));
}
