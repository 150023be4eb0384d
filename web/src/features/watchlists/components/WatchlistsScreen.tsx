import { useRef, useState, type FormEvent } from "react";
import { HelpLink } from "../../../components/HelpLink";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage } from "../../../lib/api";
import { formatMediumDate } from "../../../lib/format";
import { useLoad } from "../../../lib/hooks/useLoad";
import { watchlistPath } from "../../../lib/screenPaths";
import { InPageLink } from "../../../components/InPageLink";
import { createWatchlist, listWatchlists, WATCHLIST_CREATE_FAILED, WATCHLISTS_LOAD_FAILED, type WatchlistEntry } from "../api/watchlists";
import { ENTER_WATCHLIST_NAME, memberCountText, watchlistNameToSend, withWatchlistFirst } from "../model/watchlistRules";
import { WatchlistForm, type WatchlistFieldValues } from "./WatchlistFields";

const EMPTY_FIELDS: WatchlistFieldValues = { name: "", description: "" };

export function WatchlistsScreen({ onOpenWatchlist }: { onOpenWatchlist: (watchlistId: string) => void }) {
  // "Try again" leaves the error on display until the new answer arrives.
  const { state: view, retry, setData } = useLoad<WatchlistEntry[]>(listWatchlists, "", WATCHLISTS_LOAD_FAILED, { keepShown: true });
  const [formOpen, setFormOpen] = useState(false);
  const [fields, setFields] = useState(EMPTY_FIELDS);
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const createButton = useRef<HTMLButtonElement>(null);

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const name = watchlistNameToSend(fields.name);
    if (name === null) {
      setFormError(ENTER_WATCHLIST_NAME);
      return;
    }
    setSaving(true);
    setFormError(null);
    try {
      const created = await createWatchlist({ name, description: fields.description });
      setData((watchlists) => withWatchlistFirst(watchlists, created));
      setFields(EMPTY_FIELDS);
      setFormOpen(false);
      onOpenWatchlist(created.id);
    } catch (error) {
      setFormError(failureMessage(error, WATCHLIST_CREATE_FAILED));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="watchlists-screen">
      <header className="page-head">
        <div>
          <h1>Watchlists</h1>
          <p>
            Collections of companies in this workspace. <HelpLink articleId="what-watchlists-are">About watchlists</HelpLink>
          </p>
        </div>
        {!formOpen && (
          <div className="page-head-actions">
            <button ref={createButton} type="button" className="primary-button" onClick={() => setFormOpen(true)}>
              Create Watchlist
            </button>
          </div>
        )}
      </header>
      {formOpen && (
        <WatchlistForm
          value={fields}
          onChange={setFields}
          onSubmit={create}
          onCancel={() => {
            setFormOpen(false);
            setFormError(null);
          }}
          saving={saving}
          submitText="Create"
          savingText="Creating…"
          error={formError}
          returnTo={createButton}
        />
      )}
      {view.status === "loading" && <LoadingState text="Loading watchlists…" />}
      {view.status === "error" && <ErrorState message={view.message} onRetry={retry} />}
      {view.status === "ready" && view.data.length === 0 && (
        <p className="company-state">No watchlists yet. Create one to group the companies you care about.</p>
      )}
      {view.status === "ready" && view.data.length > 0 && (
        <ul className="watchlist-list">
          {view.data.map((watchlist) => (
            <li key={watchlist.id}>
              <InPageLink href={watchlistPath(encodeURIComponent(watchlist.id))} onOpen={() => onOpenWatchlist(watchlist.id)}>
                <span className="watchlist-copy">
                  <strong>{watchlist.name}</strong>
                  {watchlist.description !== null && watchlist.description !== "" && (
                    <span className="watchlist-description">{watchlist.description}</span>
                  )}
                </span>
                <span className="watchlist-count">{memberCountText(watchlist.memberCount)}</span>
                <span>
                  Updated <time dateTime={watchlist.updatedAt}>{formatMediumDate(watchlist.updatedAt)}</time>
                </span>
              </InPageLink>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
