import type { ChangeIntelligence } from "../../changes";
import { importanceOrder, interpretationText, kindTexts } from "../labels";
import { EventTags } from "./EventTags";

/** The last part of a change's detail: the state of its interpretation and its readings. */
export function AnalysisSection({ intelligence }: { intelligence: ChangeIntelligence }) {
  const stateLine = interpretationText(intelligence.interpretation);
  const events = importanceOrder(intelligence.events);
  return (
    <section className="panel analysis-section" aria-label="Intelligence">
      <div className="panel-head">
        <h2>Analysis</h2>
      </div>
      <p className="analysis-note">Observed changes: the diff, screenshots, and structured changes are the evidence.</p>
      {stateLine !== null ? <p className="analysis-state">{stateLine}</p> : null}
      {intelligence.interpretation === "current" && events.length === 0 ? (
        <p className="analysis-empty">This change has no product interpretation.</p>
      ) : null}
      {events.length > 0 ? (
        <ol className="analysis-events">
          {events.map((event) => {
            const kind = kindTexts(event.deterministic);
            return (
              <li key={event.id} className="analysis-event">
                <EventTags event={event} showDate={false} />
                <h3>{event.title}</h3>
                <p>
                  {kind.summaryLead}
                  {event.summary}
                </p>
                <p>
                  {kind.analysisLead}
                  {event.analysis}
                </p>
                <p className="analysis-kind-note">{kind.note}</p>
              </li>
            );
          })}
        </ol>
      ) : null}
    </section>
  );
}
