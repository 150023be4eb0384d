export interface PagerProps {
  offset: number;
  limit: number;
  hasMore: boolean;
  onOffset: (offset: number) => void;
}

/** "Previous" and "Next" over the offset and limit of the page shown. */
export function Pager({ offset, limit, hasMore, onOffset }: PagerProps) {
  return (
    <div className="pager">
      <button type="button" className="quiet-button" disabled={offset === 0} onClick={() => onOffset(Math.max(0, offset - limit))}>
        Previous
      </button>
      <button type="button" className="quiet-button" disabled={!hasMore} onClick={() => onOffset(offset + limit)}>
        Next
      </button>
    </div>
  );
}
