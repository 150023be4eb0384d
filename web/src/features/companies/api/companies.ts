import { callService, withQuery } from "../../../lib/api";
import { companyListAnswerSchema, type Company, type CompanyListAnswer } from "./records";

export const COMPANIES_LOAD_FAILED = "Companies could not be loaded.";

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
