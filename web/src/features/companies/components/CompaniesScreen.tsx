import { useState } from "react";
import { FilterGroup } from "../../../components/FilterGroup";
import { ErrorState, LoadingState } from "../../../components/LoadStateView";
import { formatMediumDate } from "../../../lib/format";
import { useLoad } from "../../../lib/hooks/useLoad";
import { companyPath } from "../../../lib/screenPaths";
import { COMPANIES_LOAD_FAILED, listCompanies } from "../api/companies";
import type { Company } from "../api/records";
import { withCompanyFirst } from "../model/companyRules";
import { AddCompanyForm } from "./AddCompanyForm";
import { InPageLink } from "../../../components/InPageLink";

type Filter = "active" | "archived";

const FILTERS = [
  { value: "active", label: "Active" },
  { value: "archived", label: "Archived" },
] as const;

export function CompaniesScreen({ onOpenCompany }: { onOpenCompany: (companyId: string) => void }) {
  const [filter, setFilter] = useState<Filter>("active");
  // What is on display stays until the new list arrives; a newer load aborts the older one.
  const { state: view, retry, setData } = useLoad<Company[]>(
    (signal) => listCompanies({ signal, archived: filter === "archived" }).then((answer) => answer.companies),
    filter,
    COMPANIES_LOAD_FAILED,
    { keepShown: true },
  );

  const created = (company: Company) => setData((companies) => withCompanyFirst(companies, company));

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
          {view.status === "error" && <ErrorState message={view.message} onRetry={retry} />}
          {view.status === "ready" && view.data.length === 0 && (
            <p className="company-state">{filter === "archived" ? "No archived companies." : "No companies yet."}</p>
          )}
          {view.status === "ready" && view.data.length > 0 && (
            <ul className="company-list">
              {view.data.map((company) => (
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
