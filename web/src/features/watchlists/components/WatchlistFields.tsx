import type { FormEvent, RefObject } from "react";
import { InPlaceForm } from "../../../components/InPlaceForm";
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

export interface WatchlistFormProps {
  value: WatchlistFieldValues;
  onChange: (value: WatchlistFieldValues) => void;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  onCancel: () => void;
  saving: boolean;
  submitText: string;
  savingText: string;
  error: string | null;
  /** The action hidden while the form is open. */
  returnTo: RefObject<HTMLElement | null>;
}

/** The create form and the editor: the fields, submit and "Cancel", and the failure sentence. */
export function WatchlistForm(props: WatchlistFormProps) {
  return (
    <InPlaceForm onSubmit={props.onSubmit} onCancel={props.onCancel} busy={props.saving} returnTo={props.returnTo}>
      <WatchlistFields value={props.value} onChange={props.onChange} />
      <button type="submit" className="primary-button" disabled={props.saving}>
        {props.saving ? props.savingText : props.submitText}
      </button>
      <button type="button" className="quiet-button" onClick={props.onCancel}>
        Cancel
      </button>
      {props.error !== null && (
        <p className="company-error" role="alert">
          {props.error}
        </p>
      )}
    </InPlaceForm>
  );
}
