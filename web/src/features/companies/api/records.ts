import { uuidText, z } from "../../../lib/schema";

export const companySchema = z.object({
  id: uuidText,
  name: z.string(),
  // An absent member reads as null: the company is active.
  archivedAt: z._default(z.nullable(z.string()), null),
  createdAt: z.string(),
  updatedAt: z.string(),
});

export type Company = z.infer<typeof companySchema>;

export const companyListAnswerSchema = z.object({
  companies: z.array(companySchema),
  canManage: z._default(z.boolean(), false),
});

export const oneCompanyAnswerSchema = z.object({
  company: companySchema,
  canManage: z._default(z.boolean(), false),
});

export const changedCompanyAnswerSchema = z.object({
  company: companySchema,
});

export type CompanyListAnswer = z.infer<typeof companyListAnswerSchema>;
export type OneCompanyAnswer = z.infer<typeof oneCompanyAnswerSchema>;
export type ChangedCompanyAnswer = z.infer<typeof changedCompanyAnswerSchema>;

export const isArchived = (company: Company) => company.archivedAt !== null;
