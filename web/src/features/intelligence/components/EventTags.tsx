import { formatDateTime } from "../../../lib/format";
import type { IntelligenceEvent } from "../../changes";
import { categoryClass, categoryLabel, confidenceLabel, importanceClass, importanceLabel, kindTexts } from "../labels";

/** The tag line of one reading: importance, category, confidence, (date,) kind. */
export function EventTags({ event, showDate }: { event: IntelligenceEvent; showDate: boolean }) {
  return (
    <p className="event-tags">
      <span className={importanceClass(event.importance)}>{importanceLabel(event.importance)}</span>
      <span className={categoryClass(event.category)}>{categoryLabel(event.category)}</span>
      <span className="confidence">{confidenceLabel(event.confidence)}</span>
      {showDate ? <span className="event-time">{formatDateTime(event.createdAt)}</span> : null}
      <span className="event-kind">{kindTexts(event.deterministic).tag}</span>
    </p>
  );
}
