import { useId, useRef, useState, type FormEvent } from "react";
import { InPlaceForm } from "../../../components/InPlaceForm";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage } from "../../../lib/api";
import { addWebsite, WEBSITE_ADD_FAILED } from "../api/websiteCalls";
import type { Website } from "../api/websites";
import { WebsiteDiscoveryPanel } from "./WebsiteDiscoveryPanel";

export type WebsitesView = { status: "loading" } | { status: "ready"; websites: Website[] } | { status: "error"; message: string };

export interface WebsitesSectionProps {
  companyId: string;
  companyName: string;
  canManage: boolean;
  archived: boolean;
  websites: WebsitesView;
  /** "Try again": the company and its websites are read again. */
  onRetry: () => void;
  onWebsiteAdded: (website: Website) => void;
  onOpenChange: (changeId: string) => void;
  onOpenCompanyChanges: () => void;
}

export function WebsitesSection(props: WebsitesSectionProps) {
  const { companyId, websites } = props;
  const [form, setForm] = useState<{ text: string; adding: boolean; error: string | null } | null>(null);
  const fieldId = useId();
  const addButton = useRef<HTMLButtonElement>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (form === null || form.adding) return;
    const text = form.text.trim();
    if (text === "") {
      setForm((current) => current && { ...current, error: "Enter a website." });
      return;
    }
    setForm((current) => current && { ...current, adding: true, error: null });
    try {
      props.onWebsiteAdded(await addWebsite(companyId, text));
      setForm(null);
    } catch (error) {
      setForm((current) => current && { ...current, adding: false, error: failureMessage(error, WEBSITE_ADD_FAILED) });
    }
  };

  return (
    <section className="company-section" aria-labelledby={`${fieldId}-heading`}>
      <header className="page-head">
        <div>
          <h2 id={`${fieldId}-heading`}>Websites</h2>
          <p>Public websites associated with this company.</p>
        </div>
        {websites.status === "ready" && form === null && !props.archived && (
          <div className="page-head-actions">
            <button type="button" className="quiet-button" onClick={props.onOpenCompanyChanges}>
              Changes
            </button>
            <button
              ref={addButton}
              type="button"
              className="primary-button"
              onClick={() => setForm({ text: "", adding: false, error: null })}
            >
              Add Website
            </button>
          </div>
        )}
      </header>
      {form !== null && (
        <InPlaceForm onSubmit={submit} onCancel={() => setForm(null)} busy={form.adding} returnTo={addButton}>
          <label>
            Website
            <input
              type="text"
              autoComplete="off"
              placeholder="example.com"
              value={form.text}
              onChange={(event) => {
                const text = event.target.value;
                setForm((current) => current && { ...current, text });
              }}
            />
          </label>
          <button type="submit" className="primary-button" disabled={form.adding}>
            {form.adding ? "Adding…" : "Add Website"}
          </button>
          <button type="button" className="quiet-button" onClick={() => setForm(null)}>
            Cancel
          </button>
          {form.error !== null && (
            <p className="company-error" role="alert">
              {form.error}
            </p>
          )}
        </InPlaceForm>
      )}
      {websites.status === "loading" && <LoadingState text="Loading websites…" />}
      {websites.status === "error" && <ErrorState message={websites.message} onRetry={props.onRetry} />}
      {websites.status === "ready" && websites.websites.length === 0 && (
        <p className="company-state">No websites are associated yet.</p>
      )}
      {websites.status === "ready" && websites.websites.length > 0 && (
        <ul className="company-list">
          {websites.websites.map((website) => (
            <li key={website.host} className="website-item">
              <WebsiteDiscoveryPanel
                companyId={companyId}
                host={website.host}
                companyName={props.companyName}
                canManage={props.canManage}
                archived={props.archived}
                onOpenChange={props.onOpenChange}
              />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
