import { useEffect, useId, useState, type FormEvent } from "react";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage, isAbortError } from "../../../lib/api";
import { formatMediumDate } from "../../../lib/format";
import { companyPath } from "../../../lib/routes";
import { COMPANIES_LOAD_FAILED, listActiveCompanies } from "../../companies/api/companies";
import type { Company } from "../../companies/api/records";
import { InPageLink } from "../../companies/components/InPageLink";
import {
  addWatchlistMember,
  deleteWatchlist,
  getWatchlist,
  MEMBER_ADD_FAILED,
  MEMBER_REMOVE_FAILED,
  removeWatchlistMember,
  updateWatchlist,
  WATCHLIST_DELETE_FAILED,
  WATCHLIST_LOAD_FAILED,
  WATCHLIST_SAVE_FAILED,
  type WatchlistDetail,
} from "../api/watchlists";
import {
  addableCompanies,
  CHOOSE_COMPANY,
  ENTER_WATCHLIST_NAME,
  watchlistNameToSend,
  withMember,
  withoutMember,
} from "../model/watchlistRules";
import { WatchlistForm, type WatchlistFieldValues } from "./WatchlistFields";

type Load<T> = { status: "loading" } | { status: "ready"; data: T } | { status: "error"; message: string };

export interface WatchlistScreenProps {
  watchlistId: string;
  onWatchlists: () => void;
  onOpenCompany: (companyId: string) => void;
  onCompanies: () => void;
}

/**
 * One watchlist and its companies. Another id starts a fresh view: forms, marks and answers still
 * on their way for the previous watchlist never reach the new one.
 */
export function WatchlistScreen(props: WatchlistScreenProps) {
  return <WatchlistView key={props.watchlistId} {...props} />;
}

function WatchlistView({ watchlistId, onWatchlists, onOpenCompany, onCompanies }: WatchlistScreenProps) {
  const [watchlist, setWatchlist] = useState<Load<WatchlistDetail>>({ status: "loading" });
  const [companies, setCompanies] = useState<Load<Company[]>>({ status: "loading" });
  const [reloads, setReloads] = useState(0);
  const [editor, setEditor] = useState<WatchlistFieldValues | null>(null);
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [choice, setChoice] = useState("");
  const [adding, setAdding] = useState(false);
  const [memberError, setMemberError] = useState<string | null>(null);
  // Every removal keeps its own mark until its own answer: a button comes back only when its call ended.
  const [removing, setRemoving] = useState<ReadonlySet<string>>(() => new Set());
  const sectionId = useId();

  useEffect(() => {
    const controller = new AbortController();
    const live = () => !controller.signal.aborted;
    getWatchlist(watchlistId, controller.signal).then(
      (data) => {
        if (live()) setWatchlist({ status: "ready", data });
      },
      (error: unknown) => {
        if (live() && !isAbortError(error)) setWatchlist({ status: "error", message: failureMessage(error, WATCHLIST_LOAD_FAILED) });
      },
    );
    listActiveCompanies(controller.signal).then(
      (data) => {
        if (live()) setCompanies({ status: "ready", data });
      },
      (error: unknown) => {
        if (live() && !isAbortError(error)) setCompanies({ status: "error", message: failureMessage(error, COMPANIES_LOAD_FAILED) });
      },
    );
    return () => controller.abort();
  }, [watchlistId, reloads]);

  const loaded = watchlist.status === "ready" ? watchlist.data : null;
  const members = loaded?.members ?? [];
  const addable = companies.status === "ready" ? addableCompanies(companies.data, members) : [];

  const openEditor = () => {
    if (!loaded) return;
    setEditor({ name: loaded.watchlist.name, description: loaded.watchlist.description ?? "" });
    setFormError(null);
    setConfirmDelete(false);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (editor === null || saving) return;
    const name = watchlistNameToSend(editor.name);
    if (name === null) {
      setFormError(ENTER_WATCHLIST_NAME);
      return;
    }
    setSaving(true);
    setFormError(null);
    try {
      const updated = await updateWatchlist(watchlistId, { name, description: editor.description });
      setWatchlist((current) => (current.status === "ready" ? { status: "ready", data: { ...current.data, watchlist: updated } } : current));
      setEditor(null);
    } catch (error) {
      setFormError(failureMessage(error, WATCHLIST_SAVE_FAILED));
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (deleting) return;
    setDeleting(true);
    setFormError(null);
    try {
      await deleteWatchlist(watchlistId);
    } catch (error) {
      setFormError(failureMessage(error, WATCHLIST_DELETE_FAILED));
      setDeleting(false);
      return;
    }
    onWatchlists();
  };

  const addMember = async (event: FormEvent) => {
    event.preventDefault();
    if (adding) return;
    if (choice === "") {
      setMemberError(CHOOSE_COMPANY);
      return;
    }
    setAdding(true);
    setMemberError(null);
    try {
      const member = await addWatchlistMember(watchlistId, choice);
      setWatchlist((current) =>
        current.status === "ready" ? { status: "ready", data: { ...current.data, members: withMember(current.data.members, member) } } : current,
      );
      setChoice("");
      setAddOpen(false);
    } catch (error) {
      setMemberError(failureMessage(error, MEMBER_ADD_FAILED));
    } finally {
      setAdding(false);
    }
  };

  const removeMember = async (companyId: string) => {
    setRemoving((current) => new Set(current).add(companyId));
    setMemberError(null);
    try {
      await removeWatchlistMember(watchlistId, companyId);
      setWatchlist((current) =>
        current.status === "ready"
          ? { status: "ready", data: { ...current.data, members: withoutMember(current.data.members, companyId) } }
          : current,
      );
    } catch (error) {
      setMemberError(failureMessage(error, MEMBER_REMOVE_FAILED));
    } finally {
      setRemoving((current) => {
        const next = new Set(current);
        next.delete(companyId);
        return next;
      });
    }
  };

  const description = loaded?.watchlist.description ?? null;
  const hasDescription = description !== null && description !== "";

  return (
    <section className="watchlist-screen">
      <header className="page-head">
        <div>
          <InPageLink className="back-link" href="/watchlists" onOpen={onWatchlists}>
            Watchlists
          </InPageLink>
          <h1>{loaded?.watchlist.name ?? "Watchlist"}</h1>
          {loaded ? (
            <p>
              {hasDescription && `${description} · `}
              Updated <time dateTime={loaded.watchlist.updatedAt}>{formatMediumDate(loaded.watchlist.updatedAt)}</time>
            </p>
          ) : (
            <p>Companies collected in this workspace.</p>
          )}
        </div>
        {loaded && editor === null && !confirmDelete && (
          <div className="page-head-actions">
            <button type="button" className="primary-button" onClick={openEditor}>
              Edit
            </button>
            <button
              type="button"
              className="quiet-button danger-button"
              onClick={() => {
                setEditor(null);
                setFormError(null);
                setConfirmDelete(true);
              }}
            >
              Delete
            </button>
          </div>
        )}
      </header>
      {watchlist.status === "loading" && <LoadingState text="Loading watchlist…" />}
      {watchlist.status === "error" && <ErrorState message={watchlist.message} onRetry={() => setReloads((n) => n + 1)} />}
      {editor !== null && (
        <WatchlistForm
          value={editor}
          onChange={setEditor}
          onSubmit={save}
          onCancel={() => {
            setEditor(null);
            setFormError(null);
          }}
          saving={saving}
          submitText="Save"
          savingText="Saving…"
          error={formError}
        />
      )}
      {confirmDelete && (
        <div className="company-form" role="group" aria-label="Delete watchlist">
          <p>Delete this watchlist? The companies stay in this workspace.</p>
          {formError !== null && (
            <p className="company-error" role="alert">
              {formError}
            </p>
          )}
          <button type="button" className="quiet-button danger-button" disabled={deleting} onClick={() => void remove()}>
            {deleting ? "Deleting…" : "Delete watchlist"}
          </button>
          <button
            type="button"
            className="quiet-button"
            onClick={() => {
              setConfirmDelete(false);
              setFormError(null);
            }}
          >
            Cancel
          </button>
        </div>
      )}
      {loaded && (
        <section className="watchlist-section" aria-labelledby={sectionId}>
          <header className="page-head">
            <div>
              <h2 id={sectionId}>Companies</h2>
              <p>Companies in this watchlist. A company can belong to more than one.</p>
            </div>
            {companies.status === "ready" && addable.length > 0 && !addOpen && (
              <div className="page-head-actions">
                <button
                  type="button"
                  className="primary-button"
                  onClick={() => {
                    setMemberError(null);
                    setAddOpen(true);
                  }}
                >
                  Add Company
                </button>
              </div>
            )}
          </header>
          {addOpen && (
            <form className="company-form" onSubmit={addMember} noValidate>
              <label>
                Company
                <select value={choice} onChange={(event) => setChoice(event.target.value)}>
                  <option value="">Choose a company</option>
                  {addable.map((company) => (
                    <option key={company.id} value={company.id}>
                      {company.name}
                    </option>
                  ))}
                </select>
              </label>
              <button type="submit" className="primary-button" disabled={adding}>
                {adding ? "Adding…" : "Add"}
              </button>
              <button
                type="button"
                className="quiet-button"
                onClick={() => {
                  setAddOpen(false);
                  setChoice("");
                  setMemberError(null);
                }}
              >
                Cancel
              </button>
              {memberError !== null && (
                <p className="company-error" role="alert">
                  {memberError}
                </p>
              )}
            </form>
          )}
          {companies.status === "error" && (
            <p className="company-error" role="alert">
              {companies.message}
            </p>
          )}
          {companies.status === "ready" && companies.data.length === 0 && (
            <p className="watchlist-note">
              No companies yet.{" "}
              <InPageLink href="/companies" onOpen={onCompanies}>
                Add a company
              </InPageLink>{" "}
              before placing one here.
            </p>
          )}
          {companies.status === "ready" && companies.data.length > 0 && addable.length === 0 && members.length > 0 && (
            <p className="watchlist-note">Every company in this workspace is already in this watchlist.</p>
          )}
          {members.length === 0 && !(companies.status === "ready" && companies.data.length === 0) && (
            <p className="company-state">No companies in this watchlist yet.</p>
          )}
          {members.length > 0 && (
            <ul className="watchlist-members">
              {members.map((member) => {
                const busy = removing.has(member.companyId);
                return (
                  <li key={member.companyId} className="watchlist-member">
                    <InPageLink href={companyPath(encodeURIComponent(member.companyId))} onOpen={() => onOpenCompany(member.companyId)}>
                      <strong>{member.name}</strong>
                    </InPageLink>
                    <button
                      type="button"
                      className="quiet-button"
                      aria-label={`Remove ${member.name}`}
                      disabled={busy}
                      onClick={() => void removeMember(member.companyId)}
                    >
                      {busy ? "Removing…" : "Remove"}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          {!addOpen && memberError !== null && (
            <p className="company-error" role="alert">
              {memberError}
            </p>
          )}
        </section>
      )}
    </section>
  );
}
