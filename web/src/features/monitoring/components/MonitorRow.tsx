import type { ReactNode } from "react";
import type { TimeLabel } from "../../../lib/format";
import type { StatusTone } from "../model/monitoredPages";
import { OverflowMenu, type MenuItem } from "../../../components/OverflowMenu";

/** A time cell: the text, inside a time element when there is a machine time. */
export type TimeText = TimeLabel;

export interface RowButton {
  label: string;
  disabled: boolean;
  onPress: () => void;
}

export interface MonitorRowProps {
  title: string;
  url: string;
  company: string;
  status: string;
  tone: StatusTone;
  note: string | null;
  checked: TimeText;
  change: TimeText;
  historyOpen: boolean;
  onOpenHistory: () => void;
  primary: RowButton | null;
  menuItems: readonly MenuItem[];
}

function TimeCell({ heading, value }: { heading: string; value: TimeText }) {
  return (
    <div className="monitor-field">
      <span className="monitor-field-caption">{heading}</span>
      {value.dateTime !== null ? <time dateTime={value.dateTime}>{value.text}</time> : <span>{value.text}</span>}
    </div>
  );
}

/** One monitored page in a table of monitored pages. */
export function MonitorRow(props: MonitorRowProps) {
  return (
    <article className="monitor-row">
      <div className="monitor-identity">
        <button type="button" className="monitor-title" aria-expanded={props.historyOpen} onClick={props.onOpenHistory}>
          <strong>{props.title}</strong>
          <span className="monitor-url">{props.url}</span>
        </button>
        {props.note !== null && <p className="monitor-note">{props.note}</p>}
      </div>
      <div className="monitor-field monitor-company">
        <span className="monitor-field-caption">Company</span>
        <span>{props.company}</span>
      </div>
      <div className="monitor-field">
        <span className="monitor-field-caption">Status</span>
        <span className={`monitor-state is-${props.tone}`}>{props.status}</span>
      </div>
      <TimeCell heading="Last checked" value={props.checked} />
      <TimeCell heading="Last change" value={props.change} />
      <div className="monitor-actions">
        {props.primary && (
          <button type="button" className="quiet-button" disabled={props.primary.disabled} onClick={props.primary.onPress}>
            {props.primary.label}
          </button>
        )}
        <OverflowMenu label={`Actions for ${props.title}`} items={props.menuItems} />
      </div>
    </article>
  );
}

/** The header row over monitored-page rows; the rows carry their own captions for assistive technology. */
export function MonitorColumns() {
  return (
    <div className="monitor-columns" aria-hidden="true">
      <span>Page</span>
      <span>Company</span>
      <span>Status</span>
      <span>Last checked</span>
      <span>Last change</span>
      <span />
    </div>
  );
}

/** Holds a row's open prompt and panels, under the row. */
export function MonitorDetail({ children }: { children: ReactNode }) {
  return <div className="monitor-detail">{children}</div>;
}
