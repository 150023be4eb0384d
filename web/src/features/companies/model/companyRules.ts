import type { Company } from "../api/records";

export const COMPANY_NAME_MAX = 200;
export const ENTER_COMPANY_NAME = "Enter a company name.";

/** The name to send, trimmed; null when nothing but spaces was typed. */
export function companyNameToSend(text: string): string | null {
  const name = text.trim();
  return name === "" ? null : name;
}

/** A company put first in a list, any entry with its id taken out. */
export function withCompanyFirst(list: readonly Company[] | null, company: Company): Company[] {
  return [company, ...(list ?? []).filter((entry) => entry.id !== company.id)];
}

export type CompanyAction = "archive" | "restore";

/** Which of "Archive Company" and "Restore Company" the header offers, if either. */
export function companyActionOffered(company: Company | null, canManage: boolean): CompanyAction | null {
  if (company === null || !canManage) return null;
  return company.archivedAt === null ? "archive" : "restore";
}

export const companyActionTexts: Readonly<Record<CompanyAction, { title: string; message: string; confirmLabel: string }>> = {
  archive: {
    title: "Archive company",
    message: "Archiving stops monitoring this company’s active pages. Their history remains available.",
    confirmLabel: "Archive Company",
  },
  restore: {
    title: "Restore company",
    message: "Restoring this company does not restart monitoring. Its pages stay paused.",
    confirmLabel: "Restore Company",
  },
};
