import { useState } from "react";
import { LoadStateView } from "../../../components/LoadStateView";
import { useLoad } from "../../../lib/hooks/useLoad";
import {
  CHANGES_FAILED,
  ChangeExports,
  changeExportPaths,
  ChangeList,
  fetchCompanyChanges,
  PageSizeSelect,
  pageSizeListIds,
  readPageSize,
} from "../../changes";
import { getCompany } from "../api/companies";
import { AddCompanyForm } from "./AddCompanyForm";

export interface CompanyChangesScreenProps {
  companyId: string;
  onCompany: () => void;
  onOpenChange: (changeId: string) => void;
}

/** The retained changes of all pages of one company. */
export function CompanyChangesScreen(props: CompanyChangesScreenProps) {
  return <CompanyChangesView key={props.companyId} {...props} />;
}

function CompanyChangesView({ companyId, onCompany, onOpenChange }: CompanyChangesScreenProps) {
  const listId = pageSizeListIds.companyChanges(companyId);
  const [pageSize, setPageSize] = useState(() => readPageSize(listId));
  const { state, retry } = useLoad(
    async (signal) => {
      const [company, changes] = await Promise.all([getCompany(companyId, signal), fetchCompanyChanges(companyId, pageSize, signal)]);
      return { name: company.company.name, changes: changes.changes, limit: changes.limit };
    },
    `${companyId}\n${pageSize}`,
    CHANGES_FAILED,
  );
  return (
    <AddCompanyForm resetKey={companyId}>
      {({ action, form }) => (
        <section className="company-screen">
          <header className="page-head">
            <div>
              <h1>{state.status === "ready" ? state.data.name : "Changes"}</h1>
              <p>Retained differences for pages this company monitors.</p>
            </div>
            <div className="page-head-actions">
              {action}
              <button type="button" className="quiet-button" onClick={onCompany}>
                Company
              </button>
              <ChangeExports path={changeExportPaths.company(companyId)} />
              <PageSizeSelect listId={listId} value={pageSize} onChange={setPageSize} />
            </div>
          </header>
          {form}
          <LoadStateView state={state} loadingText="Loading changes…" retry={retry}>
            {(data) => <ChangeList changes={data.changes} limit={data.limit} onOpenChange={onOpenChange} />}
          </LoadStateView>
        </section>
      )}
    </AddCompanyForm>
  );
}
