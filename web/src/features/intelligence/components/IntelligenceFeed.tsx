import type { IntelligenceEvent } from "../../changes";
import { feedOrder, kindTexts } from "../labels";
import { EventTags } from "./EventTags";

export interface IntelligenceFeedProps {
  events: readonly IntelligenceEvent[];
  limit: number;
  onOpenChange: (changeId: string) => void;
}

export function IntelligenceFeed({ events, limit, onOpenChange }: IntelligenceFeedProps) {
  if (events.length === 0) return <p className="company-state">No intelligence events yet.</p>;
  return (
    <>
      <ol className="intelligence-feed">
        {feedOrder(events).map((event) => (
          <li key={event.id} className="panel intelligence-item">
            <EventTags event={event} showDate />
            <h2>{event.title}</h2>
            <p className="intelligence-summary">{event.summary}</p>
            <p className="intelligence-analysis">
              {kindTexts(event.deterministic).analysisLead}
              {event.analysis}
            </p>
            <p className="intelligence-companies">{event.companies.map((company) => company.name).join(", ")}</p>
            <p className="intelligence-url">{event.canonicalUrl}</p>
            <button type="button" className="quiet-button" onClick={() => onOpenChange(event.changeId)}>
              View evidence
            </button>
          </li>
        ))}
      </ol>
      {events.length === limit ? <p className="list-limit">Showing the {limit} most recent events.</p> : null}
    </>
  );
}
