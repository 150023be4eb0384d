import { callService, servicePath, withQuery } from "../../../lib/api";
import {
  changedCompanyAnswerSchema,
  companyListAnswerSchema,
  oneCompanyAnswerSchema,
  type Company,
  type CompanyListAnswer,
  type OneCompanyAnswer,
} from "./records";

export const COMPANIES_LOAD_FAILED = "Companies could not be loaded.";
export const COMPANY_ADD_FAILED = "The company could not be added.";
export const COMPANY_LOAD_FAILED = "The company could not be loaded.";
export const COMPANY_SAVE_FAILED = "The company could not be saved.";
export const COMPANY_ARCHIVE_FAILED = "The company could not be archived.";
export const COMPANY_RESTORE_FAILED = "The company could not be restored.";

export interface ListCompaniesOptions {
  signal?: AbortSignal | null;
  /** The archived companies instead of the active ones. */
  archived?: boolean;
}

/** The company list with `canManage`: active companies, or the archived ones. */
export function listCompanies(options: ListCompaniesOptions = {}): Promise<CompanyListAnswer> {
  const path = options.archived ? withQuery("/v1/companies", { archived: "true" }) : "/v1/companies";
  return callService(path, companyListAnswerSchema, { signal: options.signal ?? null, fallback: COMPANIES_LOAD_FAILED });
}

/** The form for callers that need only the companies (reports, watchlists): the active ones alone. */
export async function listActiveCompanies(signal?: AbortSignal | null): Promise<Company[]> {
  const answer = await listCompanies({ signal });
  return answer.companies.filter((company) => company.archivedAt === null);
}

export async function addCompany(name: string): Promise<Company> {
  const answer = await callService("/v1/companies", changedCompanyAnswerSchema, {
    method: "POST",
    body: { name },
    fallback: COMPANY_ADD_FAILED,
  });
  return answer.company;
}

export function getCompany(companyId: string, signal?: AbortSignal | null): Promise<OneCompanyAnswer> {
  return callService(servicePath`/v1/companies/${companyId}`, oneCompanyAnswerSchema, {
    signal: signal ?? null,
    fallback: COMPANY_LOAD_FAILED,
  });
}

export async function renameCompany(companyId: string, name: string): Promise<Company> {
  const answer = await callService(servicePath`/v1/companies/${companyId}`, changedCompanyAnswerSchema, {
    method: "PATCH",
    body: { name },
    fallback: COMPANY_SAVE_FAILED,
  });
  return answer.company;
}

// Archive and restore send no body, and so no content type.
export async function archiveCompany(companyId: string): Promise<Company> {
  const answer = await callService(servicePath`/v1/companies/${companyId}/archive`, changedCompanyAnswerSchema, {
    method: "POST",
    fallback: COMPANY_ARCHIVE_FAILED,
  });
  return answer.company;
}

export async function restoreCompany(companyId: string): Promise<Company> {
  const answer = await callService(servicePath`/v1/companies/${companyId}/restore`, changedCompanyAnswerSchema, {
    method: "POST",
    fallback: COMPANY_RESTORE_FAILED,
  });
  return answer.company;
}
