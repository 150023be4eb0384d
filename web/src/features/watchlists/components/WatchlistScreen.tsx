import { useId, useRef, useState, type FormEvent, type RefObject } from "react";
import { InPlaceForm } from "../../../components/InPlaceForm";
import { useDialogFocus } from "../../../components/useDialogFocus";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage } from "../../../lib/api";
import { formatMediumDate } from "../../../lib/format";
import { useLoad } from "../../../lib/hooks/useLoad";
import { companyPath } from "../../../lib/screenPaths";
import { COMPANIES_LOAD_FAILED, listActiveCompanies, type Company } from "../../companies";
import { InPageLink } from "../../../components/InPageLink";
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
  const detail = useLoad<WatchlistDetail>((signal) => getWatchlist(watchlistId, signal), watchlistId, WATCHLIST_LOAD_FAILED, {
    keepShown: true,
  });
  const companyList = useLoad<Company[]>(listActiveCompanies, watchlistId, COMPANIES_LOAD_FAILED, { keepShown: true });
  const watchlist = detail.state;
  const companies = companyList.state;
  const setWatchlistData = detail.setData;
  // "Try again" loads both again and leaves what is shown until the new answers arrive.
  const retry = () => {
    detail.retry();
    companyList.retry();
  };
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
  const editButton = useRef<HTMLButtonElement>(null);
  const deleteButton = useRef<HTMLButtonElement>(null);
  const addButton = useRef<HTMLButtonElement>(null);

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
      setWatchlistData((current) => current && { ...current, watchlist: updated });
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
      setWatchlistData((current) => current && { ...current, members: withMember(current.members, member) });
      setChoice("");
      setAddOpen(false);
    } catch (error) {
      setMemberError(failureMessage(error, MEMBER_ADD_FAILED));
    } finally {
      setAdding(false);
    }
  };

  const closeAddForm = () => {
    setAddOpen(false);
    setChoice("");
    setMemberError(null);
  };

  const removeMember = async (companyId: string) => {
    setRemoving((current) => new Set(current).add(companyId));
    setMemberError(null);
    try {
      await removeWatchlistMember(watchlistId, companyId);
      setWatchlistData((current) => current && { ...current, members: withoutMember(current.members, companyId) });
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
            <button ref={editButton} type="button" className="primary-button" onClick={openEditor}>
              Edit
            </button>
            <button
              ref={deleteButton}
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
      {watchlist.status === "error" && <ErrorState message={watchlist.message} onRetry={retry} />}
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
          returnTo={editButton}
        />
      )}
      {confirmDelete && (
        <DeleteConfirmation
          error={formError}
          deleting={deleting}
          returnTo={deleteButton}
          onDelete={() => void remove()}
          onCancel={() => {
            setConfirmDelete(false);
            setFormError(null);
          }}
        />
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
                  ref={addButton}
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
            <InPlaceForm onSubmit={addMember} onCancel={closeAddForm} busy={adding} returnTo={addButton}>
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
              <button type="button" className="quiet-button" onClick={closeAddForm}>
                Cancel
              </button>
              {memberError !== null && (
                <p className="company-error" role="alert">
                  {memberError}
                </p>
              )}
            </InPlaceForm>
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

interface DeleteConfirmationProps {
  error: string | null;
  deleting: boolean;
  returnTo: RefObject<HTMLElement | null>;
  onDelete: () => void;
  onCancel: () => void;
}

function DeleteConfirmation({ error, deleting, returnTo, onDelete, onCancel }: DeleteConfirmationProps) {
  const focus = useDialogFocus<HTMLDivElement>(deleting ? null : onCancel, { returnTo });
  return (
    <div ref={focus.ref} tabIndex={-1} className="company-form" role="group" aria-label="Delete watchlist" onKeyDown={focus.onKeyDown}>
      <p>Delete this watchlist? The companies stay in this workspace.</p>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
      <button type="button" className="quiet-button danger-button" disabled={deleting} onClick={onDelete}>
        {deleting ? "Deleting…" : "Delete watchlist"}
      </button>
      <button type="button" className="quiet-button" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
