import { WATCHLIST_DESCRIPTION_MAX, WATCHLIST_NAME_MAX } from "../model/watchlistRules";

export interface WatchlistFieldValues {
  name: string;
  description: string;
}

/** "Name" and "Description" of the create form and the editor. */
export function WatchlistFields({ value, onChange }: { value: WatchlistFieldValues; onChange: (value: WatchlistFieldValues) => void }) {
  return (
    <>
      <label>
        Name
        <input
          type="text"
          maxLength={WATCHLIST_NAME_MAX}
          autoComplete="off"
          value={value.name}
          onChange={(event) => onChange({ ...value, name: event.target.value })}
        />
      </label>
      <label>
        Description
        <textarea
          rows={3}
          maxLength={WATCHLIST_DESCRIPTION_MAX}
          placeholder="Optional"
          value={value.description}
          onChange={(event) => onChange({ ...value, description: event.target.value })}
        />
      </label>
    </>
  );
}
