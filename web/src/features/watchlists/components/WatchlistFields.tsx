import { useId } from "react";
import { WATCHLIST_DESCRIPTION_MAX, WATCHLIST_NAME_MAX } from "../model/watchlistRules";

export interface WatchlistFieldValues {
  name: string;
  description: string;
}

/** "Name" and "Description" of the create form and the editor. */
export function WatchlistFields({ value, onChange }: { value: WatchlistFieldValues; onChange: (value: WatchlistFieldValues) => void }) {
  const nameId = useId();
  const descriptionId = useId();
  return (
    <>
      <label htmlFor={nameId}>Name</label>
      <input
        id={nameId}
        type="text"
        maxLength={WATCHLIST_NAME_MAX}
        autoComplete="off"
        value={value.name}
        onChange={(event) => onChange({ ...value, name: event.target.value })}
      />
      <label htmlFor={descriptionId}>Description</label>
      <textarea
        id={descriptionId}
        rows={3}
        maxLength={WATCHLIST_DESCRIPTION_MAX}
        placeholder="Optional"
        value={value.description}
        onChange={(event) => onChange({ ...value, description: event.target.value })}
      />
    </>
  );
}
