import { useEffect, useState, type FormEvent } from "react";
import { HelpLink } from "../../../components/HelpLink";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage, isAbortError } from "../../../lib/api";
import { formatMediumDate } from "../../../lib/format";
import { watchlistPath } from "../../../lib/routes";
import { InPageLink } from "../../companies/components/InPageLink";
import { createWatchlist, listWatchlists, WATCHLIST_CREATE_FAILED, WATCHLISTS_LOAD_FAILED, type WatchlistEntry } from "../api/watchlists";
import { ENTER_WATCHLIST_NAME, memberCountText, watchlistNameToSend, withWatchlistFirst } from "../model/watchlistRules";
import { WatchlistForm, type WatchlistFieldValues } from "./WatchlistFields";

type View = { status: "loading" } | { status: "ready"; watchlists: WatchlistEntry[] } | { status: "error"; message: string };

const EMPTY_FIELDS: WatchlistFieldValues = { name: "", description: "" };

export function WatchlistsScreen({ onOpenWatchlist }: { onOpenWatchlist: (watchlistId: string) => void }) {
  const [view, setView] = useState<View>({ status: "loading" });
  const [reloads, setReloads] = useState(0);
  const [formOpen, setFormOpen] = useState(false);
  const [fields, setFields] = useState(EMPTY_FIELDS);
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);

  // "Try again" leaves the error on display until the new answer arrives.
  useEffect(() => {
    const controller = new AbortController();
    listWatchlists(controller.signal).then(
      (watchlists) => {
        if (!controller.signal.aborted) setView({ status: "ready", watchlists });
      },
      (error: unknown) => {
        if (controller.signal.aborted || isAbortError(error)) return;
        setView({ status: "error", message: failureMessage(error, WATCHLISTS_LOAD_FAILED) });
      },
    );
    return () => controller.abort();
  }, [reloads]);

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
      setView((current) => ({
        status: "ready",
        watchlists: withWatchlistFirst(current.status === "ready" ? current.watchlists : null, created),
      }));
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
            <button type="button" className="primary-button" onClick={() => setFormOpen(true)}>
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
        />
      )}
      {view.status === "loading" && <LoadingState text="Loading watchlists…" />}
      {view.status === "error" && <ErrorState message={view.message} onRetry={() => setReloads((n) => n + 1)} />}
      {view.status === "ready" && view.watchlists.length === 0 && (
        <p className="company-state">No watchlists yet. Create one to group the companies you care about.</p>
      )}
      {view.status === "ready" && view.watchlists.length > 0 && (
        <ul className="watchlist-list">
          {view.watchlists.map((watchlist) => (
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
