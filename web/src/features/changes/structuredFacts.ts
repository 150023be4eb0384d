import type { StructuredChangeFact } from "./api/records";

const KIND_LABELS: Record<StructuredChangeFact["kind"], string> = {
  document_title: "Title",
  h1: "H1",
  h2: "H2",
  primary_action: "Primary action",
  navigation: "Navigation",
};

const quoted = (label: string | null) => `“${label ?? ""}”`;
const withTarget = (text: string, href: string | null) => (href ? `${text} ${href}` : text);
// Where a link target is compared, an absent one still needs a visible place.
const target = (href: string | null) => (href ? href : "“”");

/** The label and detail line of one structured fact. */
export function structuredFactText(fact: StructuredChangeFact): { label: string; detail: string } {
  const label = KIND_LABELS[fact.kind];
  switch (fact.change) {
    case "added":
      return { label, detail: withTarget(`Added ${quoted(fact.after)}`, fact.afterHref) };
    case "removed":
      return { label, detail: withTarget(`Removed ${quoted(fact.before)}`, fact.beforeHref) };
    case "destination_changed":
      return { label, detail: `${quoted(fact.before)} ${target(fact.beforeHref)} → ${target(fact.afterHref)}` };
    case "label_changed":
      return { label, detail: withTarget(`${quoted(fact.before)} → ${quoted(fact.after)}`, fact.afterHref) };
    case "changed":
      return { label, detail: `${quoted(fact.before)} → ${quoted(fact.after)}` };
  }
}
