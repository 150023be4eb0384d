import { useEffect, useRef, useState, type FormEvent } from "react";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { InPlaceForm } from "../../../components/InPlaceForm";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage, isAbortError } from "../../../lib/api";
import { CompanySessionCache } from "../api/sessionCache";
import { formatMediumDate } from "../../../lib/format";
import { archiveCompany, COMPANY_LOAD_FAILED, COMPANY_SAVE_FAILED, getCompany, renameCompany, restoreCompany } from "../api/companies";
import type { Company } from "../api/records";
import { listWebsites, WEBSITES_LOAD_FAILED } from "../api/websiteCalls";
import type { Website } from "../api/websites";
import {
  COMPANY_NAME_MAX,
  companyActionOffered,
  companyActionTexts,
  companyNameToSend,
  ENTER_COMPANY_NAME,
  type CompanyAction,
} from "../model/companyRules";
import { withWebsite } from "../model/discovery";
import { AddCompanyForm } from "./AddCompanyForm";
import { WebsitesSection, type WebsitesView } from "./WebsitesSection";

const COMPANY_UPDATE_FAILED = "The company could not be updated.";

export interface CompanyScreenProps {
  companyId: string;
  onCompanies: () => void;
  onOpenChange: (changeId: string) => void;
  onOpenCompanyChanges: () => void;
}

/**
 * One company with its websites. A new company id starts a fresh view: nothing typed, opened or
 * still on its way for the previous company reaches the new one.
 */
export function CompanyScreen(props: CompanyScreenProps) {
  return <CompanyView key={props.companyId} {...props} />;
}

function cachedWebsites(companyId: string): WebsitesView {
  const list = CompanySessionCache.websitesByCompany.get(companyId);
  return list === undefined ? { status: "loading" } : { status: "ready", websites: list };
}

function CompanyView({ companyId, onCompanies, onOpenChange, onOpenCompanyChanges }: CompanyScreenProps) {
  const [company, setCompany] = useState<Company | null>(() => CompanySessionCache.companyById.get(companyId) ?? null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [canManage, setCanManage] = useState(false);
  const [websites, setWebsites] = useState<WebsitesView>(() => cachedWebsites(companyId));
  const [reloads, setReloads] = useState(0);
  const [renaming, setRenaming] = useState<{ name: string; saving: boolean; error: string | null } | null>(null);
  const [confirm, setConfirm] = useState<CompanyAction | null>(null);
  const [pending, setPending] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  // Archiving swaps "Archive Company" for "Restore Company" (and back): the focus goes to the
  // button that took the place of the one that opened the prompt.
  const actionButton = useRef<HTMLButtonElement>(null);
  const editButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const controller = new AbortController();
    const live = () => !controller.signal.aborted;
    getCompany(companyId, controller.signal).then(
      (answer) => {
        if (!live()) return;
        CompanySessionCache.companyById.set(companyId, answer.company);
        setCompany(answer.company);
        setCanManage(answer.canManage);
        setLoadError(null);
      },
      (error: unknown) => {
        if (!live() || isAbortError(error)) return;
        // A company already on display stays there quietly when its refresh fails.
        if (!CompanySessionCache.companyById.has(companyId)) setLoadError(failureMessage(error, COMPANY_LOAD_FAILED));
      },
    );
    listWebsites(companyId, controller.signal).then(
      (list) => {
        if (!live()) return;
        CompanySessionCache.websitesByCompany.set(companyId, list);
        setWebsites({ status: "ready", websites: list });
      },
      (error: unknown) => {
        if (!live() || isAbortError(error)) return;
        if (!CompanySessionCache.websitesByCompany.has(companyId)) {
          setWebsites({ status: "error", message: failureMessage(error, WEBSITES_LOAD_FAILED) });
        }
      },
    );
    return () => controller.abort();
  }, [companyId, reloads]);

  const reload = () => {
    setLoadError(null);
    setWebsites(cachedWebsites(companyId));
    setReloads((n) => n + 1);
  };

  const show = (updated: Company) => {
    CompanySessionCache.companyById.set(companyId, updated);
    setCompany(updated);
  };

  // The cache takes the website even when the answer comes after the screen moved on.
  const websiteAdded = (website: Website) => {
    const cached = CompanySessionCache.websitesByCompany.get(companyId);
    if (cached !== undefined) CompanySessionCache.websitesByCompany.set(companyId, withWebsite(cached, website));
    setWebsites((current) => (current.status === "ready" ? { status: "ready", websites: withWebsite(current.websites, website) } : current));
  };

  const saveName = async (event: FormEvent) => {
    event.preventDefault();
    if (renaming === null || renaming.saving) return;
    const name = companyNameToSend(renaming.name);
    if (name === null) {
      setRenaming((current) => current && { ...current, error: ENTER_COMPANY_NAME });
      return;
    }
    setRenaming((current) => current && { ...current, saving: true, error: null });
    try {
      show(await renameCompany(companyId, name));
      setRenaming(null);
    } catch (error) {
      setRenaming((current) => current && { ...current, saving: false, error: failureMessage(error, COMPANY_SAVE_FAILED) });
    }
  };

  const runAction = async (action: CompanyAction) => {
    setActionError(null);
    setPending(true);
    try {
      show(await (action === "archive" ? archiveCompany(companyId) : restoreCompany(companyId)));
      setConfirm(null);
    } catch (error) {
      setActionError(failureMessage(error, COMPANY_UPDATE_FAILED));
    } finally {
      setPending(false);
    }
  };

  const openConfirm = (action: CompanyAction) => {
    setActionError(null);
    setConfirm(action);
  };

  const offered = companyActionOffered(company, canManage);
  const archived = company !== null && company.archivedAt !== null;

  return (
    <AddCompanyForm resetKey={companyId}>
      {({ action, form }) => (
        <section className="companies-screen">
          <header className="page-head">
            <div>
              <a
                className="back-link"
                href="/companies"
                onClick={(event) => {
                  event.preventDefault();
                  onCompanies();
                }}
              >
                Companies
              </a>
              <h1>{company?.name ?? "Company"}</h1>
              {company ? (
                <p>
                  Created {formatMediumDate(company.createdAt)}
                  <span aria-hidden="true"> · </span>
                  Updated {formatMediumDate(company.updatedAt)}
                </p>
              ) : (
                <p>Company details in this workspace.</p>
              )}
            </div>
            <div className="page-head-actions">
              {action}
              {company && renaming === null && (
                <button
                  ref={editButton}
                  type="button"
                  className="primary-button"
                  onClick={() => setRenaming({ name: company.name, saving: false, error: null })}
                >
                  Edit Company
                </button>
              )}
              {offered === "archive" && (
                <button ref={actionButton} type="button" className="quiet-button" onClick={() => openConfirm("archive")}>
                  Archive Company
                </button>
              )}
              {offered === "restore" && (
                <button ref={actionButton} type="button" className="quiet-button" onClick={() => openConfirm("restore")}>
                  Restore Company
                </button>
              )}
            </div>
          </header>
          {form}
          {company === null && loadError === null && <LoadingState text="Loading company…" />}
          {company === null && loadError !== null && <ErrorState message={loadError} onRetry={reload} />}
          {archived && <p className="company-state">This company is archived. Its pages stay paused until you resume them.</p>}
          {confirm !== null && (
            <ConfirmDialog
              title={companyActionTexts[confirm].title}
              message={companyActionTexts[confirm].message}
              confirmLabel={companyActionTexts[confirm].confirmLabel}
              pending={pending}
              returnTo={actionButton}
              onConfirm={() => void runAction(confirm)}
              onCancel={() => {
                setConfirm(null);
                setActionError(null);
              }}
            />
          )}
          {actionError !== null && (
            <p className="company-error" role="alert">
              {actionError}
            </p>
          )}
          {renaming !== null && (
            <InPlaceForm onSubmit={saveName} onCancel={() => setRenaming(null)} busy={renaming.saving} returnTo={editButton}>
              <label>
                Name
                <input
                  type="text"
                  maxLength={COMPANY_NAME_MAX}
                  autoComplete="off"
                  value={renaming.name}
                  onChange={(event) => {
                    const name = event.target.value;
                    setRenaming((current) => current && { ...current, name });
                  }}
                />
              </label>
              <button type="submit" className="primary-button" disabled={renaming.saving}>
                {renaming.saving ? "Saving…" : "Save"}
              </button>
              <button type="button" className="quiet-button" onClick={() => setRenaming(null)}>
                Cancel
              </button>
              {renaming.error !== null && (
                <p className="company-error" role="alert">
                  {renaming.error}
                </p>
              )}
            </InPlaceForm>
          )}
          {company && (
            <WebsitesSection
              companyId={companyId}
              companyName={company.name}
              canManage={canManage}
              archived={archived}
              websites={websites}
              onRetry={reload}
              onWebsiteAdded={websiteAdded}
              onOpenChange={onOpenChange}
              onOpenCompanyChanges={onOpenCompanyChanges}
            />
          )}
        </section>
      )}
    </AddCompanyForm>
  );
}
