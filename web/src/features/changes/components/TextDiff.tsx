import type { FactualPayload } from "../api/records";
import { diffLines } from "../diff";

export function TextDiff({ text }: { text: NonNullable<FactualPayload["text"]> }) {
  return (
    <section className="panel change-diff" aria-label="Stored text diff">
      <div className="panel-head">
        <h2>Text</h2>
      </div>
      <pre className="diff">
        {diffLines(text.unifiedDiff).map((line, index) => (
          <span key={index} className={`diff-line diff-${line.kind}`}>
            {line.text}
            {"\n"}
          </span>
        ))}
      </pre>
      {text.truncated ? <p className="diff-note">Diff truncated</p> : null}
    </section>
  );
}
