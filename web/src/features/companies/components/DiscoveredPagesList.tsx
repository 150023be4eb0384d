import { useId } from "react";
import { PageSizeSelect } from "../../changes";
import type { DiscoveredPage } from "../api/websites";
import { classificationLabel, pageSlice, selectedAmong } from "../model/discovery";

export interface DiscoveredPagesListProps {
  pages: readonly DiscoveredPage[];
  selected: readonly string[];
  pageNumber: number;
  pageSize: number;
  listId: string;
  busy: boolean;
  saving: boolean;
  onSelectAll: () => void;
  onDeselectAll: () => void;
  onToggle: (url: string) => void;
  onPage: (pageNumber: number) => void;
  /** The chosen size, already remembered for the list. */
  onPageSize: (pageSize: number) => void;
  onMonitor: () => void;
}

/** The discovered pages not monitored yet, a page of them at a time, to pick from. */
export function DiscoveredPagesList(props: DiscoveredPagesListProps) {
  const { pages, busy } = props;
  const count = selectedAmong(props.selected, pages).length;
  const slice = pageSlice(pages, props.pageNumber, props.pageSize);
  return (
    <div className="discovered-pages">
      <div className="discovered-toolbar">
        <h3>Discovered pages</h3>
        <div className="discovered-controls">
          <button type="button" className="quiet-button" disabled={busy} onClick={props.onSelectAll}>
            Select all
          </button>
          <button type="button" className="quiet-button" disabled={busy} onClick={props.onDeselectAll}>
            Deselect all
          </button>
          <button type="button" className="primary-button" disabled={busy || count === 0} onClick={props.onMonitor}>
            {props.saving ? "Saving…" : `Monitor Selected (${count})`}
          </button>
          <PageSizeSelect listId={props.listId} value={props.pageSize} onChange={props.onPageSize} />
        </div>
      </div>
      {pages.length > props.pageSize && (
        <div className="discovered-pager">
          <button
            type="button"
            className="quiet-button"
            disabled={busy || slice.current === 1}
            onClick={() => props.onPage(slice.current - 1)}
          >
            Previous
          </button>
          <span>
            Page {slice.current} of {slice.pageCount}
          </span>
          <button
            type="button"
            className="quiet-button"
            disabled={busy || slice.current === slice.pageCount}
            onClick={() => props.onPage(slice.current + 1)}
          >
            Next
          </button>
        </div>
      )}
      <ul className="company-list">
        {slice.items.map((page) => (
          <PageChoice key={page.url} page={page} checked={props.selected.includes(page.url)} onToggle={props.onToggle} />
        ))}
      </ul>
    </div>
  );
}

function PageChoice({ page, checked, onToggle }: { page: DiscoveredPage; checked: boolean; onToggle: (url: string) => void }) {
  const id = useId();
  return (
    <li className="page-choice">
      <input id={id} type="checkbox" checked={checked} onChange={() => onToggle(page.url)} />
      <label className="visually-hidden" htmlFor={id}>
        Select {page.url}
      </label>
      <span className="page-class">{classificationLabel(page.classification)}</span>
      <span className="page-url">{page.url}</span>
    </li>
  );
}
