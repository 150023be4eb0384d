// What other screens use of companies: the list of active companies to choose from.
export { COMPANIES_LOAD_FAILED, listActiveCompanies } from "./api/companies";
export type { Company } from "./api/records";
