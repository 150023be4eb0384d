import { useEffect, useState } from "react";
import { FilterGroup } from "../../../components/FilterGroup";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { failureMessage, isAbortError } from "../../../lib/api";
import { formatMediumDate } from "../../../lib/format";
import { companyPath } from "../../../lib/routes";
import { COMPANIES_LOAD_FAILED, listCompanies } from "../api/companies";
import type { Company } from "../api/records";
import { withCompanyFirst } from "../model/companyRules";
import { AddCompanyForm } from "./AddCompanyForm";
import { InPageLink } from "../../../components/InPageLink";

type Filter = "active" | "archived";
type View = { status: "loading" } | { status: "ready"; companies: Company[] } | { status: "error"; message: string };

const FILTERS = [
  { value: "active", label: "Active" },
  { value: "archived", label: "Archived" },
] as const;

export function CompaniesScreen({ onOpenCompany }: { onOpenCompany: (companyId: string) => void }) {
  const [view, setView] = useState<View>({ status: "loading" });
  const [filter, setFilter] = useState<Filter>("active");
  const [reloads, setReloads] = useState(0);

  // What is on display stays until the new list arrives; a newer load aborts the older one.
  useEffect(() => {
    const controller = new AbortController();
    listCompanies({ signal: controller.signal, archived: filter === "archived" }).then(
      (answer) => {
        if (!controller.signal.aborted) setView({ status: "ready", companies: answer.companies });
      },
      (error: unknown) => {
        if (controller.signal.aborted || isAbortError(error)) return;
        setView({ status: "error", message: failureMessage(error, COMPANIES_LOAD_FAILED) });
      },
    );
    return () => controller.abort();
  }, [filter, reloads]);

  const created = (company: Company) =>
    setView((current) => ({
      status: "ready",
      companies: withCompanyFirst(current.status === "ready" ? current.companies : null, company),
    }));

  return (
    <AddCompanyForm onCreated={created}>
      {({ action, form }) => (
        <section className="companies-screen">
          <header className="page-head">
            <div>
              <h1>Companies</h1>
              <p>Companies in this workspace.</p>
            </div>
            <div className="page-head-actions">{action}</div>
          </header>
          <FilterGroup<Filter> label="Company list" value={filter} options={FILTERS} onChange={setFilter} />
          {form}
          {view.status === "loading" && <LoadingState text="Loading companies…" />}
          {view.status === "error" && <ErrorState message={view.message} onRetry={() => setReloads((n) => n + 1)} />}
          {view.status === "ready" && view.companies.length === 0 && (
            <p className="company-state">{filter === "archived" ? "No archived companies." : "No companies yet."}</p>
          )}
          {view.status === "ready" && view.companies.length > 0 && (
            <ul className="company-list">
              {view.companies.map((company) => (
                <li key={company.id}>
                  <InPageLink href={companyPath(encodeURIComponent(company.id))} onOpen={() => onOpenCompany(company.id)}>
                    <strong>{company.name}</strong>
                    <time dateTime={company.createdAt}>{formatMediumDate(company.createdAt)}</time>
                  </InPageLink>
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
    </AddCompanyForm>
  );
}
