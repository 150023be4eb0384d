import type { StructuredChanges } from "../api/records";
import { structuredFactText } from "../structuredFacts";

export function StructuredChangesSection({ structured }: { structured: StructuredChanges | null }) {
  if (structured === null || structured.facts.length === 0) return null;
  return (
    <section className="panel structured-changes" aria-label="Structured changes">
      <div className="panel-head">
        <h2>Structured changes</h2>
      </div>
      <ul>
        {structured.facts.map((fact, index) => {
          const { label, detail } = structuredFactText(fact);
          return (
            <li key={index}>
              <span className="structured-label">{label}</span>
              <span className="structured-detail">{detail}</span>
            </li>
          );
        })}
      </ul>
      {structured.bounded ? <p className="structured-note">Additional structured changes were omitted.</p> : null}
    </section>
  );
}
